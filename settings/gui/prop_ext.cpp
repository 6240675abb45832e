/*
 * Edits the camera's game-port trigger and switch. Each one is summarised in a flag word: 0x01
 * means enabled, 0x02 inverted, and bits 4 to 7 hold the joystick id of its port. OnInitDialog
 * fills the controls from the stored settings and starts a timer. UpdateFlags rebuilds both flag
 * words from the controls, and OnApply writes flags, pins and counts back in a single record edit.
 * Each timer tick repaints both reading bars, and each paint reads the live channel through the
 * current flag word.
 */
#include "settings/gui/prop_ext.h"

#include "engine/camera_settings_fields.h"
#include "engine/game_port.h"
#include "engine/quillmere_doc.h"
#include "platform/gui/string_text.h"
#include "platform/joystick.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/gameport_connector.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>

namespace {

constexpr int kEnabled = 0x01;
constexpr int kInverted = 0x02;
// Four bits hold the port id, which covers ids 0 to 15, the range that kJoystickCount gives the
// joystick loop.
constexpr int kPortShift = 4;
constexpr int kPortMask = 0xF0;
constexpr int kPinCount = 7;
constexpr int kYellowFrom = 50;
constexpr int kRedFrom = 60;

} // namespace

// The timer handler only repaints the two reading controls. The value itself is read inside their
// paint handlers.
CPropExt::CPropExt(CQuillmereDoc* doc)
    : CPropertyPage(qm::gui::LoadText(IDS_PAGE_EXTERNAL_SWITCHES), "IDD_PROP_EXT"), m_pDoc(doc),
      m_readingTimer(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        FindWindow(IDC_TRIGGER_READING)->Refresh(false);
        FindWindow(IDC_SWITCH_READING)->Refresh(false);
    });
}

CPropExt::~CPropExt() {
    m_readingTimer.Stop();
}

wxChoice* CPropExt::Choice(int id) const {
    return static_cast<wxChoice*>(FindWindow(id));
}

bool CPropExt::OnInitDialog() {
    // While this is true, the change callbacks raised by filling the controls neither rebuild the
    // flags nor mark the page modified.
    m_initialising = true;
    CSwitchSettings settings;
    m_pDoc->Records().Read(
        [&](const CCameraRecordSet& records) { settings = records.m_switchSettings; });
    // The stored copies let SelectedPort keep the camera's port when the joystick holding it does
    // not answer and is not listed.
    m_storedTriggerFlags = m_triggerFlags = settings.m_triggerFlags;
    m_storedSwitchFlags = m_switchFlags = settings.m_switchFlags;
    ShowCheck(IDC_TRIGGER_ENABLE, m_triggerFlags & kEnabled);
    ShowCheck(IDC_TRIGGER_INVERSE, m_triggerFlags & kInverted);
    ShowCheck(IDC_SWITCH_ENABLE, m_switchFlags & kEnabled);
    ShowCheck(IDC_SWITCH_INVERSE, m_switchFlags & kInverted);

    m_fields.BindDuration(Edit(IDC_PERIOD), qm::kSwitchTriggerPollPeriod, true);
    m_fields.BindCount(Edit(IDC_HOLD), qm::kSwitchTriggerHold);
    m_fields.BindCount(Edit(IDC_PRE_EVENT), qm::kSwitchPreTriggerPictures);
    m_fields.BindCount(Edit(IDC_LATEST_COUNT), qm::kSwitchTriggerPicturesKept);
    // Write fills the four bound edits from settings. Their change callback goes through
    // OnControlChanged, which is muted here.
    m_fields.Write(settings);
    // A kept count of zero means keep-latest is off, and OnApply stores zero again whenever the
    // box is cleared.
    ShowCheck(IDC_KEEP_LATEST, settings.m_triggerPicturesKept != 0);

    // Only joysticks that answer are listed; each item carries its joystick's id, which is what
    // the flags hold, so a missing joystick before it does not shift the stored port.
    for (int id = 0; id < kJoystickCount; ++id) {
        qm::JoystickState state;
        if (!qm::ReadJoystick(id, state)) {
            continue;
        }
        const wxString name = wxString::FromUTF8(qm::FormatString(IDS_GAMEPORT, id + 1));
        // Both port lists receive the same item. Each list selects it when its own flag word's
        // port bits equal this id. For example, flags 0x31 select joystick 3, which is named with
        // id + 1, that is 4.
        for (auto [port, flags] : {std::pair{IDC_TRIGGER_PORT, m_triggerFlags},
                                   std::pair{IDC_SWITCH_PORT, m_switchFlags}}) {
            const int item = Choice(port)->Append(name, reinterpret_cast<void*>(intptr_t(id)));
            if ((flags & kPortMask) >> kPortShift == id) {
                Choice(port)->SetSelection(item);
            }
        }
    }
    // Both pin lists get the names in the same order, so a list index is the channel number stored
    // in the settings.
    for (int pin = 0; pin < kPinCount; ++pin) {
        const wxString name = wxString::FromUTF8(qm::LoadString(IDS_PIN_FIRST + pin));
        Choice(IDC_SWITCH_PIN)->Append(name);
        Choice(IDC_TRIGGER_PIN)->Append(name);
    }
    Choice(IDC_SWITCH_PIN)->SetSelection(settings.m_switchChannel);
    Choice(IDC_TRIGGER_PIN)->SetSelection(settings.m_triggerChannel);

    for (int id : {IDC_TRIGGER_ENABLE, IDC_SWITCH_ENABLE, IDC_KEEP_LATEST, IDC_TRIGGER_INVERSE,
                   IDC_SWITCH_INVERSE}) {
        FindWindow(id)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    for (int id : {IDC_TRIGGER_PORT, IDC_SWITCH_PORT, IDC_TRIGGER_PIN, IDC_SWITCH_PIN}) {
        FindWindow(id)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    // Each reading control paints from its current flag word and pin selection, so it follows
    // unapplied edits.
    FindWindow(IDC_TRIGGER_READING)->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintReading(FindWindow(IDC_TRIGGER_READING), m_triggerFlags, IDC_TRIGGER_PIN);
    });
    FindWindow(IDC_SWITCH_READING)->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        PaintReading(FindWindow(IDC_SWITCH_READING), m_switchFlags, IDC_SWITCH_PIN);
    });
    ShowGameportConnector(FindWindow(IDC_TRIGGER_CONNECTOR));
    ShowGameportConnector(FindWindow(IDC_SWITCH_CONNECTOR));
    // Sets both flag words and the enabled state of the dependent controls before the page is
    // shown.
    UpdateFlags();
    m_initialising = false;
    // The timer starts only once the controls exist and the flags are built, because each tick
    // paints from them.
    m_readingTimer.Start(kReadingPeriodMs);
    return true;
}

int CPropExt::SelectedPort(int id, int keptFlags) const {
    const int item = Choice(id)->GetSelection();
    if (item == wxNOT_FOUND) {
        // For example, kept flags 0x21 with no selection give port 2.
        return (keptFlags & kPortMask) >> kPortShift;
    }
    // The client data set at Append is the joystick id, not the list index, because missing
    // joysticks leave gaps.
    return static_cast<int>(reinterpret_cast<intptr_t>(Choice(id)->GetClientData(item)));
}

void CPropExt::UpdateFlags() {
    const bool trigger = Checked(IDC_TRIGGER_ENABLE);
    const bool zwitch = Checked(IDC_SWITCH_ENABLE);
    // The shift binds tighter than the ORs. Trigger enabled, not inverted, on joystick 2 gives
    // 0x01 | 0 | 2 << 4 = 0x21.
    m_triggerFlags = (trigger ? kEnabled : 0) | (Checked(IDC_TRIGGER_INVERSE) ? kInverted : 0) |
                     SelectedPort(IDC_TRIGGER_PORT, m_storedTriggerFlags) << kPortShift;
    m_switchFlags = (zwitch ? kEnabled : 0) | (Checked(IDC_SWITCH_INVERSE) ? kInverted : 0) |
                    SelectedPort(IDC_SWITCH_PORT, m_storedSwitchFlags) << kPortShift;
    // Every trigger-only control follows the trigger box. The latest count also needs keep-latest
    // to be checked.
    for (int id : {IDC_PERIOD, IDC_HOLD, IDC_PRE_EVENT, IDC_KEEP_LATEST, IDC_TRIGGER_PORT,
                   IDC_TRIGGER_PIN, IDC_TRIGGER_INVERSE}) {
        FindWindow(id)->Enable(trigger);
    }
    FindWindow(IDC_LATEST_COUNT)->Enable(trigger && Checked(IDC_KEEP_LATEST));
    for (int id : {IDC_SWITCH_PORT, IDC_SWITCH_PIN, IDC_SWITCH_INVERSE}) {
        FindWindow(id)->Enable(zwitch);
    }
}

void CPropExt::OnControlChanged() {
    if (m_initialising) {
        return;
    }
    UpdateFlags();
    SetModified();
    // Repaints at once so that a changed pin or port shows its reading without waiting for the
    // next tick.
    FindWindow(IDC_TRIGGER_READING)->Refresh(false);
    FindWindow(IDC_SWITCH_READING)->Refresh(false);
}

wxColour CPropExt::ReadingColour(int percent) {
    if (percent < kYellowFrom) {
        return wxColour(0, 255, 0);
    }
    return percent < kRedFrom ? wxColour(255, 255, 0) : wxColour(255, 0, 0);
}

int CPropExt::MarkerLeft(int width, int percent) {
    // For example, width 110 and 50 percent give (110 - 10) * 50 / 100 = 50. At 100 percent the
    // marker's left edge is 100, so the 10-pixel marker ends at the right edge.
    return (width - kMarkerWidth) * percent / 100;
}

void CPropExt::PaintReading(wxWindow* control, int flags, int pinControl) {
    wxPaintDC dc(control);
    const int reading = ReadGameportChannel(flags, Choice(pinControl)->GetSelection());
    // A negative reading counts as no reading and nothing is drawn. Any other value is used as a
    // percent.
    if (reading < 0) {
        return;
    }
    const wxSize size = control->GetClientSize();
    // The whole control is filled in the level's colour, then a black marker is drawn at the
    // reading's position.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ReadingColour(reading)));
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(MarkerLeft(size.GetWidth(), reading), 0, kMarkerWidth, size.GetHeight());
}

bool CPropExt::OnApply() {
    // A refused count stops the Apply before anything is written.
    if (!m_fields.TakeCounts()) {
        return false;
    }
    // Rebuilds the flag words so they match the controls even if no change event has run since the
    // last edit.
    UpdateFlags();
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        CSwitchSettings& settings = records.m_switchSettings;
        m_fields.Read(settings);
        settings.m_switchChannel = Choice(IDC_SWITCH_PIN)->GetSelection();
        settings.m_triggerChannel = Choice(IDC_TRIGGER_PIN)->GetSelection();
        settings.m_switchFlags = m_switchFlags;
        settings.m_triggerFlags = m_triggerFlags;
        // A cleared keep-latest box stores zero, whatever the count field holds.
        if (!Checked(IDC_KEEP_LATEST)) {
            settings.m_triggerPicturesKept = 0;
        }
    });
    // The applied flags become the stored ones, so a joystick that later goes missing falls back
    // to the port just applied.
    m_storedTriggerFlags = m_triggerFlags;
    m_storedSwitchFlags = m_switchFlags;
    return CPropertyPage::OnApply();
}
