/*
 * Builds the motion detection page and keeps it in step with the camera's capture settings and the
 * live capture window. OnUpdate fills the controls from the record with m_updating set, so the
 * change handlers this triggers do nothing. OnSettingChanged stops capture, writes the bound
 * fields and both threshold radios back, and restarts capture. Each UM_MOTIONVALUES message
 * carries a check's level: OnMotionValues stores it in m_level, shows it with the window's average
 * and repaints the two indicators. PaintIndicator colours each indicator from that level and the
 * stored threshold.
 */
#include "settings/gui/module_motion.h"

#include "engine/camera_settings_fields.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/window_messages.h"
#include "settings/module_drawing.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kViewModeCount = 8;

wxWindow* NewIndicator(wxWindow* parent, int id) {
    return new wxWindow(parent, id, wxDefaultPosition, wxSize(60, 16));
}

// A live count keeps its room whatever it shows: grown with each frame it would run over its
// neighbours, as the page is not laid out anew per frame.
void HoldRoomForCount(wxStaticText& label) {
    // Ten digit widths fit the largest 32-bit DWORD, 4294967295, which has ten digits.
    label.SetWindowStyleFlag(label.GetWindowStyleFlag() | wxST_NO_AUTORESIZE);
    label.SetMinSize(wxSize(label.GetTextExtent("0000000000").x, -1));
}

} // namespace

std::string CModuleMotion::GetModulName() {
    return qm::LoadString(IDS_MODULE_ITEM_MOTION);
}

void CModuleMotion::GetBlockIds(std::vector<int>& ids) {
    ids.push_back(kBlockId);
}

void CModuleMotion::CreateControls(wxBoxSizer& page) {
    m_fields.Bind(AddCheck(*AddRow(page), 1062), qm::kCaptureMotionDetection);
    AddLabel(*AddRow(page), 5000);
    wxBoxSizer* row = AddRow(page);
    AddRadio(*row, 1012, true);
    m_fields.Bind(AddEdit(*row, 0, 1014), qm::kCaptureMotionThreshold);
    row = AddRow(page);
    AddRadio(*row, 1013, false);
    m_fields.Bind(AddEdit(*row, 0, 1015, 5001), qm::kCaptureMotionOffset);
    m_fields.BindDuration(AddEdit(*AddRow(page), 5002, 1016), qm::kCaptureMotionCheckPeriod, true);
    m_fields.Bind(AddEdit(*AddRow(page), 5003, 1017, 5004), qm::kCaptureAlarmLimit);
    row = AddRow(page);
    AddLabel(*row, 5006);
    HoldRoomForCount(*AddLabel(*row, 1018));
    // The indicator beside the level is 1058; the paint handlers below draw it as the activity
    // indicator and 1059 as the inactivity one.
    row->Add(NewIndicator(this, 1058), 0, wxALIGN_CENTER_VERTICAL);
    row = AddRow(page);
    AddLabel(*row, 5007);
    HoldRoomForCount(*AddLabel(*row, 1019));
    AddLabel(*AddRow(page), 5008);
    row = AddRow(page);
    AddRadio(*row, 1020, true);
    m_fields.Bind(AddEdit(*row, 0, 1021), qm::kCaptureInactivityThreshold);
    row = AddRow(page);
    AddRadio(*row, 1022, false);
    m_fields.Bind(AddEdit(*row, 0, 1023, 5001), qm::kCaptureInactivityOffset);
    row = AddRow(page);
    m_fields.BindDuration(AddEdit(*row, 5009, 1206, 5010), qm::kCaptureInactivityTime, false);
    row->Add(NewIndicator(this, 1059), 0, wxALIGN_CENTER_VERTICAL);
    AddChoice(*AddRow(page), 5011, 1208, false)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        OnDisplayModeChanged();
    });
    // The level reaches the page as a user message whose WPARAM holds the DWORD.
    Bind(
        qm::gui::qmEVT_USER_MESSAGE,
        [this](qm::gui::MessageEvent& event) {
            OnMotionValues(static_cast<DWORD>(event.GetWParam()));
        },
        UM_MOTIONVALUES);
    for (int id : {1058, 1059}) {
        // The window is looked up by id on each paint, so the handler holds no pointer of its own.
        FindWindow(id)->Bind(wxEVT_PAINT, [this, id](wxPaintEvent&) {
            PaintIndicator(*FindWindow(id), id == 1058);
        });
    }
}

BOOL CModuleMotion::InitModule() {
    auto* list = Ctl<wxChoice>(1208);
    list->Clear();
    // Each entry's client data is its mode number, taken from consecutive string ids from
    // IDS_VIEW_MODE_IMAGE. OnUpdate and OnDisplayModeChanged go by that number, not by the list
    // position.
    for (int mode = 0; mode < kViewModeCount; ++mode) {
        list->Append(wxString::FromUTF8(qm::LoadString(IDS_VIEW_MODE_IMAGE + mode)),
                     reinterpret_cast<void*>(static_cast<intptr_t>(mode)));
    }
    return CModule::InitModule();
}

void CModuleMotion::OnInitialUpdate() {
    CModule::OnInitialUpdate();
    OnUpdate();
}

void CModuleMotion::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    // Before CreateControls has run there is nothing to fill.
    if (!doc || !FindWindow(1062)) {
        return;
    }
    m_updating = true;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        const CCaptureSettings& s = records.m_captureSettings;
        m_fields.Write(s);
        Ctl<wxRadioButton>(s.m_fixedThreshold ? 1012 : 1013)->SetValue(true);
        Ctl<wxRadioButton>(s.m_inactivityFixedThreshold ? 1020 : 1022)->SetValue(true);
        auto* list = Ctl<wxChoice>(1208);
        // Modes 0 to 7 are unique, so at most one entry matches. With no match the list keeps its
        // previous selection.
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            if (reinterpret_cast<intptr_t>(list->GetClientData(i)) == s.m_viewMode) {
                list->SetSelection(static_cast<int>(i));
            }
        }
    });
    EnableControls();
    CModule::OnUpdate();
    // m_updating is cleared only after the base OnUpdate, so anything the base triggers is ignored
    // as well.
    m_updating = false;
}

void CModuleMotion::EnableControls() {
    const bool on = Ctl<wxCheckBox>(1062)->GetValue();
    for (int id : {1208, 1012, 1013, 1016, 1017, 1020, 1022, 1206}) {
        FindWindow(id)->Enable(on);
    }
    // Only the chosen trigger's value is typed; the other shows what the camera uses.
    FindWindow(1014)->Enable(on && Ctl<wxRadioButton>(1012)->GetValue());
    FindWindow(1015)->Enable(on && Ctl<wxRadioButton>(1013)->GetValue());
    FindWindow(1021)->Enable(on && Ctl<wxRadioButton>(1020)->GetValue());
    FindWindow(1023)->Enable(on && Ctl<wxRadioButton>(1022)->GetValue());
}

// Capture is stopped before the record is edited and started again after. The edit therefore
// happens while the capture window is not running.
void CModuleMotion::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    if (m_updating || !doc) {
        return;
    }
    CCaptureWnd* capture = GetCaptureWnd();
    if (capture) {
        capture->Stop(TRUE);
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        CCaptureSettings& s = records.m_captureSettings;
        m_fields.Read(s);
        s.m_fixedThreshold = Ctl<wxRadioButton>(1012)->GetValue();
        s.m_inactivityFixedThreshold = Ctl<wxRadioButton>(1020)->GetValue();
    });
    CModule::OnSettingChanged();
    EnableControls();
    if (capture) {
        capture->Start();
    }
}

// This handler runs even while m_updating is set. It calls the base OnSettingChanged, not this
// class's, so the bound fields are not read back here; only m_viewMode changes.
void CModuleMotion::OnDisplayModeChanged() {
    CQuillmereDoc* doc = GetDocument();
    CCaptureWnd* capture = GetCaptureWnd();
    if (!doc) {
        return;
    }
    if (capture) {
        capture->Stop(FALSE);
    }
    auto* list = Ctl<wxChoice>(1208);
    const int selected = list->GetSelection();
    if (selected != wxNOT_FOUND) {
        const int mode =
            static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(selected)));
        if (capture) {
            capture->SetDisplayMode(mode);
        }
        doc->Records().Edit(
            [&](CCameraRecordSet& records) { records.m_captureSettings.m_viewMode = mode; });
    }
    if (capture) {
        capture->Start();
    }
    CModule::OnSettingChanged();
}

// Capture runs only while the page is on show, and stops when another page takes its place.
void CModuleMotion::OnActivateView(bool activate) {
    if (CCaptureWnd* capture = GetCaptureWnd()) {
        if (activate) {
            capture->Start();
        } else {
            capture->Stop(FALSE);
        }
    }
    CModule::OnActivateView(activate);
}

void CModuleMotion::OnMotionValues(DWORD level) {
    // The level is kept before the guard, so the indicators paint with the latest level even when
    // the labels do not exist yet.
    m_level = level;
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !FindWindow(1018)) {
        return;
    }
    // Writing into the edits below would otherwise raise change events that write the shown values
    // back into the record.
    m_updating = true;
    Ctl<wxStaticText>(1018)->SetLabel(std::to_string(level));
    if (CCaptureWnd* capture = GetCaptureWnd()) {
        Ctl<wxStaticText>(1019)->SetLabel(std::to_string(capture->GetMotionAverage()));
    }
    DWORD trigger = 0;
    DWORD inactivityTrigger = 0;
    doc->Records().Read([&](const CCameraRecordSet& records) {
        trigger = records.m_captureSettings.m_motionThreshold;
        inactivityTrigger = records.m_captureSettings.m_inactivityThreshold;
    });
    // With the self-adjusting radio chosen, the edit shows the threshold the camera is using now.
    // With the fixed radio chosen, the typed value is left alone.
    if (!Ctl<wxRadioButton>(1012)->GetValue()) {
        ShowNumber(Ctl<wxTextCtrl>(1014), static_cast<long>(trigger));
    }
    if (!Ctl<wxRadioButton>(1020)->GetValue()) {
        ShowNumber(Ctl<wxTextCtrl>(1021), static_cast<long>(inactivityTrigger));
    }
    m_updating = false;
    // The repaint comes after the labels and edits are done, so PaintIndicator reads the new
    // m_level.
    FindWindow(1058)->Refresh();
    FindWindow(1059)->Refresh();
}

void CModuleMotion::PaintIndicator(wxWindow& indicator, bool activity) {
    wxPaintDC dc(&indicator);
    CQuillmereDoc* doc = GetDocument();
    // With no document the threshold stays 0, and the colour depends on the level alone.
    DWORD trigger = 0;
    if (doc) {
        doc->Records().Read([&](const CCameraRecordSet& records) {
            trigger = activity ? records.m_captureSettings.m_motionThreshold
                               : records.m_captureSettings.m_inactivityThreshold;
        });
    }
    const COLORREF color = activity ? ActivityIndicatorColor(m_level, trigger)
                                    : InactivityIndicatorColor(m_level, trigger);
    // The COLORREF is split into its red, green and blue parts, because wxColour takes them apart.
    const wxColour fill(GetRValue(color), GetGValue(color), GetBValue(color));
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(wxPen(fill));
    dc.DrawRectangle(wxPoint(0, 0), indicator.GetClientSize());
}
