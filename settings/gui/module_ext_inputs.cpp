/*
 * Builds the two external-input pages, the switch and the trigger, on a shared base. The base
 * lists the connected joysticks, packs the port, enable and inverse settings into a flags word and
 * back, and paints a reading bar that a timer refreshes. Each page shows its flags and channel
 * from the switch record in OnUpdate and writes them back at once in OnSettingChanged. Through
 * GetInput, each page tells the base which flags and pin to paint. The trigger page also binds its
 * period and hold fields live and keeps its pictures-kept count for Apply.
 */
#include "settings/gui/module_ext_inputs.h"

#include "engine/camera_settings_fields.h"
#include "engine/game_port.h"
#include "engine/quillmere_doc.h"
#include "platform/joystick.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/gameport_connector.h"
#include "settings/module_drawing.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr int kReadingId = 1127;
constexpr int kConnectorId = 1131;
constexpr int kTimerPeriodMs = 100;
// This matches the four port bits of kPortMask, which hold joysticks 0 to 15.
constexpr int kJoystickCount = 16;
// Texts shared by both templates: the pin names and the port entry, under the switch page.
constexpr int kPinTextBase = 6000;
constexpr int kPortText = 6010;
// Flags layout: bit 0 is enable, bit 1 is inverse, and bits 4 to 7 hold the joystick index. For
// example, enabled, inverted, joystick 3 packs as 1 | 2 | 3 << 4 = 0x33.
constexpr int kEnableFlag = 1;
constexpr int kInverseFlag = 2;
constexpr int kPortShift = 4;
constexpr int kPortMask = 0xF0;

wxColour ToColour(COLORREF color) {
    return wxColour(GetRValue(color), GetGValue(color), GetBValue(color));
}

} // namespace

// The ids belong to the page's own controls, so the switch and trigger pages share this code with
// different templates.
CModuleExtInput::CModuleExtInput(int templateId, int portId, int pinId, int inverseId, int enableId)
    : CModule(templateId), m_portId(portId), m_pinId(pinId), m_inverseId(inverseId),
      m_enableId(enableId) {}

void CModuleExtInput::AddInputControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    AddChoice(*row, 5001, m_portId);
    AddChoice(*row, 5002, m_pinId);
    AddCheck(*AddRow(page), m_inverseId);
    auto* reading = new wxWindow(this, kReadingId, wxDefaultPosition, wxSize(200, 18));
    AddRow(page)->Add(reading, 0);
    reading->Bind(wxEVT_PAINT, [this, reading](wxPaintEvent&) { PaintReading(*reading); });
    // The plug with its pin numbers, as the sheet shows it: the pin list names pins by them.
    auto* connector =
        new wxWindow(this, kConnectorId, wxDefaultPosition, wxSize(150, 52), wxBORDER_SUNKEN);
    AddRow(page)->Add(connector, 0);
    ShowGameportConnector(connector);
    m_timer.SetOwner(this);
    // Each tick repaints the reading without erasing it, so the bar follows the input; the ticks
    // begin once a page's OnUpdate starts the timer.
    Bind(wxEVT_TIMER, [reading](wxTimerEvent&) { reading->Refresh(false); });
}

void CModuleExtInput::FillLists() {
    auto* ports = Ctl<wxChoice>(m_portId);
    ports->Clear();
    m_portIds.clear();
    // Both pages take their port and pin texts from the switch page's text range.
    const std::string entry =
        qm::LoadString(CModuleExtSwitch::kTemplateId * kModuleTextStride + kPortText);
    // Only joysticks that ReadJoystick answers for get an entry. m_portIds[i] records the joystick
    // behind entry i, and entries are shown 1-based, so joystick 0 appears as port 1.
    for (int id = 0; id < kJoystickCount; ++id) {
        qm::JoystickState state;
        if (qm::ReadJoystick(id, state)) {
            m_portIds.push_back(id);
            ports->Append(wxString::Format(wxString::FromUTF8(entry), id + 1));
        }
    }
    auto* pins = Ctl<wxChoice>(m_pinId);
    pins->Clear();
    for (int pin = 0; pin < kPinCount; ++pin) {
        pins->Append(wxString::FromUTF8(qm::LoadString(
            CModuleExtSwitch::kTemplateId * kModuleTextStride + kPinTextBase + pin)));
    }
}

int CModuleExtInput::FlagsFromControls(int oldFlags) {
    int flags = (Ctl<wxCheckBox>(m_enableId)->GetValue() ? kEnableFlag : 0) |
                (Ctl<wxCheckBox>(m_inverseId)->GetValue() ? kInverseFlag : 0);
    const int port = Ctl<wxChoice>(m_portId)->GetSelection();
    // With no port selected, or none listed, the stored port bits are kept, so a joystick that is
    // absent now does not lose its setting.
    if (port != wxNOT_FOUND && port < static_cast<int>(m_portIds.size())) {
        flags |= m_portIds[port] << kPortShift;
    } else {
        flags |= oldFlags & kPortMask;
    }
    return flags;
}

void CModuleExtInput::ShowFlags(int flags, int pin) {
    Ctl<wxCheckBox>(m_enableId)->SetValue(flags & kEnableFlag);
    Ctl<wxCheckBox>(m_inverseId)->SetValue(flags & kInverseFlag);
    const int joystick = (flags & kPortMask) >> kPortShift;
    auto* ports = Ctl<wxChoice>(m_portId);
    // A stored joystick that is not connected now leaves nothing selected, rather than pointing at
    // another entry.
    ports->SetSelection(wxNOT_FOUND);
    for (size_t i = 0; i < m_portIds.size(); ++i) {
        if (m_portIds[i] == joystick) {
            ports->SetSelection(static_cast<int>(i));
        }
    }
    auto* pins = Ctl<wxChoice>(m_pinId);
    // A pin outside 0 to kPinCount - 1 leaves the pin list unselected.
    pins->SetSelection(pin >= 0 && pin < kPinCount ? pin : wxNOT_FOUND);
}

void CModuleExtInput::PaintReading(wxWindow& reading) {
    wxPaintDC dc(&reading);
    const wxSize size = reading.GetClientSize();
    dc.SetPen(*wxBLACK_PEN);
    // Black top and left edges with white bottom and right edges give a sunken frame.
    dc.DrawLine(0, size.y - 1, 0, 0);
    dc.DrawLine(0, 0, size.x - 1, 0);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(size.x - 1, 0, size.x - 1, size.y - 1);
    dc.DrawLine(size.x - 1, size.y - 1, 0, size.y - 1);
    const wxRect inside(1, 1, size.x - 2, size.y - 2);
    int flags = 0;
    int pin = Ctl<wxChoice>(m_pinId)->GetSelection();
    // The flags stay 0 when there is no document; the pin comes from GetInput, which each page
    // takes from its list's current selection.
    GetInput(flags, pin);
    // With no pin chosen, the value -1 gives a plain button-face bar with no marker.
    const int value = pin < 0 ? -1 : ReadGameportChannel(flags, pin);
    const wxColour fill = value < 0 ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)
                                    : ToColour(GameportReadingColor(value));
    dc.SetPen(wxPen(fill));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(inside);
    if (value >= 0) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        // The marker's left edge comes from the reading scaled to the inner width, drawn at the
        // full inner height.
        dc.DrawRectangle(inside.x + GameportMarkerLeft(inside.width, value), inside.y,
                         kGameportMarkerWidth, inside.height);
    }
}

// ---- External switch ------------------------------------------------------------------------

std::string CModuleExtSwitch::GetModulName() {
    return Text(5100);
}

void CModuleExtSwitch::GetBlockIds(std::vector<int>& ids) {
    ids.push_back(kBlockId);
}

void CModuleExtSwitch::CreateControls(wxBoxSizer& page) {
    AddCheck(*AddRow(page), 1008);
    AddInputControls(page);
}

BOOL CModuleExtSwitch::InitModule() {
    // The lists must be filled before the base initialises the page, because ShowFlags selects
    // entries from them.
    FillLists();
    return CModule::InitModule();
}

void CModuleExtSwitch::OnInitialUpdate() {
    CModule::OnInitialUpdate();
    // Shows the stored settings as soon as the page's controls exist.
    OnUpdate();
}

void CModuleExtSwitch::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !FindWindow(1008)) {
        return;
    }
    m_updating = true;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        ShowFlags(records.m_switchSettings.m_switchFlags, records.m_switchSettings.m_switchChannel);
    });
    EnableControls();
    // Starts the reading's refresh ticks, 100 ms apart.
    m_timer.Start(100);
    m_updating = false;
    CModule::OnUpdate();
}

void CModuleExtSwitch::EnableControls() {
    const bool on = Ctl<wxCheckBox>(1008)->GetValue();
    // The pin list 1120 and controls 1117 and 1129 follow the switch's enable box.
    for (int id : {1117, 1120, 1129}) {
        FindWindow(id)->Enable(on);
    }
}

void CModuleExtSwitch::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    if (m_updating || !doc) {
        return;
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CSwitchSettings& s = records.m_switchSettings;
        // FlagsFromControls receives the old flags so that an unselected port keeps its stored
        // bits.
        s.m_switchFlags = FlagsFromControls(s.m_switchFlags);
        const int pin = Ctl<wxChoice>(1120)->GetSelection();
        // An unselected pin is stored as channel 0.
        s.m_switchChannel = pin == wxNOT_FOUND ? 0 : pin;
    });
    EnableControls();
    // Repaints at once, so the reading follows a new port or pin without waiting for the next
    // tick.
    FindWindow(kReadingId)->Refresh(false);
    CModule::OnSettingChanged();
}

void CModuleExtSwitch::GetInput(int& flags, int& pin) {
    if (CQuillmereDoc* doc = GetDocument()) {
        doc->Records().Read([&](const CCameraRecordSet& records) {
            flags = records.m_switchSettings.m_switchFlags;
        });
    }
    pin = Ctl<wxChoice>(1120)->GetSelection();
}

// ---- External trigger -----------------------------------------------------------------------

std::string CModuleExtTrigger::GetModulName() {
    return Text(5100);
}

void CModuleExtTrigger::GetBlockIds(std::vector<int>& ids) {
    ids.push_back(kBlockId);
}

void CModuleExtTrigger::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    AddCheck(*row, 1062);
    // The period and hold fields are bound to m_fields and reach the record on every change.
    m_fields.BindDuration(AddEdit(*row, 0, 1070), qm::kSwitchTriggerPollPeriod, true);
    m_fields.Bind(AddEdit(*AddRow(page), 5003, 1109, 5004), qm::kSwitchTriggerHold);
    row = AddRow(page);
    AddCheck(*row, 1105);
    // The pictures-kept count goes to m_applyFields and reaches the record only in
    // ApplyToDocument.
    m_applyFields.Bind(AddEdit(*row, 0, 1106, 5004), qm::kSwitchTriggerPicturesKept);
    AddInputControls(page);
}

BOOL CModuleExtTrigger::InitModule() {
    // This stays set until OnUpdate ends, so changes the controls report while the base
    // initialises them are not written to the record.
    m_updating = true;
    FillLists();
    return CModule::InitModule();
}

void CModuleExtTrigger::OnInitialUpdate() {
    CModule::OnInitialUpdate();
    OnUpdate();
}

void CModuleExtTrigger::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !FindWindow(1062)) {
        return;
    }
    m_updating = true;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        const CSwitchSettings& s = records.m_switchSettings;
        ShowFlags(s.m_triggerFlags, s.m_triggerChannel);
        m_fields.Write(s);
        m_applyFields.Write(s);
        // A stored count of 0 shows as unticked, which matches ApplyToDocument storing 0 for an
        // unticked box.
        Ctl<wxCheckBox>(1105)->SetValue(s.m_triggerPicturesKept != 0);
    });
    EnableControls();
    m_timer.Start(100);
    CModule::OnUpdate();
    m_updating = false;
}

void CModuleExtTrigger::EnableControls() {
    const bool on = Ctl<wxCheckBox>(1062)->GetValue();
    for (int id : {1070, 1109, 1105, 1116, 1118, 1128}) {
        FindWindow(id)->Enable(on);
    }
    // The count's edit needs both the trigger's enable box and its own box ticked.
    FindWindow(1106)->Enable(on && Ctl<wxCheckBox>(1105)->GetValue());
}

void CModuleExtTrigger::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    if (m_updating || !doc) {
        return;
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CSwitchSettings& s = records.m_switchSettings;
        s.m_triggerFlags = FlagsFromControls(s.m_triggerFlags);
        const int pin = Ctl<wxChoice>(1118)->GetSelection();
        s.m_triggerChannel = pin == wxNOT_FOUND ? 0 : pin;
        // Only the live fields are read here; the pictures-kept count waits for ApplyToDocument.
        m_fields.Read(s);
    });
    EnableControls();
    CModule::OnSettingChanged();
}

void CModuleExtTrigger::ApplyToDocument() {
    CQuillmereDoc* doc = GetDocument();
    // With no document, or before the controls exist, there is nothing to store.
    if (!doc || !FindWindow(1106)) {
        return;
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        m_applyFields.Read(records.m_switchSettings);
        if (!Ctl<wxCheckBox>(1105)->GetValue()) {
            // An unticked box stores 0 whatever the edit holds, and OnUpdate reads that 0 back as
            // unticked.
            records.m_switchSettings.m_triggerPicturesKept = 0;
        }
    });
}

void CModuleExtTrigger::GetInput(int& flags, int& pin) {
    if (CQuillmereDoc* doc = GetDocument()) {
        doc->Records().Read([&](const CCameraRecordSet& records) {
            flags = records.m_switchSettings.m_triggerFlags;
        });
    }
    // The reading uses the stored trigger flags with the pin currently selected in the list.
    pin = Ctl<wxChoice>(1118)->GetSelection();
}
