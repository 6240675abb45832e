/*
 * Builds and runs a scrolled settings page. CreatePage lays out the page's controls, a
 * right-aligned row of OK, Cancel, Apply and Help buttons, and whatever goes below them, then
 * routes those buttons and the new-image message to the page's handlers. Control captions come
 * from the string table by template and control id. Controls added with reporting on enable Apply
 * and mark the document's settings as changed when edited. OK applies through the host and closes
 * only if applying succeeds. RestoreMonitoringState puts the camera back to running or stopped
 * when a page is left.
 */
#include "settings/gui/module.h"

#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/window_messages.h"
#include "settings/gui/module_placeholder.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
constexpr int kBorder = 6;
constexpr int kWideEdit = 300;

wxString CaptionOf(const std::string& text) {
    return wxString::FromUTF8(text);
}
} // namespace

std::string ReadText(const wxTextCtrl* edit) {
    return edit ? edit->GetValue().utf8_string() : std::string();
}

void ShowNumber(wxTextCtrl* edit, long value) {
    if (edit) {
        edit->ChangeValue(std::to_string(value));
    }
}

CModule::CModule(int templateId) : m_templateId(templateId) {}

CModule::~CModule() {
    m_messages.Release();
}

bool CModule::CreatePage(wxWindow* parent, wxWindowID id) {
    if (!Create(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL)) {
        return false;
    }
    // The page starts hidden and scrolls in 10-pixel steps.
    Hide();
    SetScrollRate(10, 10);
    auto* page = new wxBoxSizer(wxVERTICAL);
    CreateControls(*page);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The stretch spacer pushes the four buttons to the right.
    buttons->AddStretchSpacer();
    for (const auto& [buttonId, text] :
         {std::pair{int(wxID_OK), IDS_MODULE_OK}, std::pair{int(wxID_CANCEL), IDS_MODULE_CANCEL},
          std::pair{IDC_APPLY, IDS_MODULE_APPLY}, std::pair{IDC_HELP, IDS_MODULE_HELP}}) {
        buttons->Add(new wxButton(this, buttonId, qm::LoadString(text)), 0, wxALL, kBorder / 2);
    }
    page->Add(buttons, 0, wxEXPAND | wxALL, kBorder);
    CreateBelowButtons(*page);
    SetSizer(page);
    // FitInside sets the scrollable area to the sizer's size, so a page taller than its window
    // scrolls.
    FitInside();
    Bind(wxEVT_BUTTON, &CModule::OnButton, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CModule::OnButton, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CModule::OnButton, this, IDC_APPLY);
    Bind(wxEVT_BUTTON, &CModule::OnButton, this, IDC_HELP);
    Bind(
        qm::gui::qmEVT_USER_MESSAGE,
        [this](qm::gui::MessageEvent& event) {
            // The handler's return value becomes the message's result.
            event.SetResult(OnNewImageMessage(event.GetWParam(), event.GetLParam()));
        },
        UM_NEWIMAGE);
    return true;
}

// The pages without behaviour show their template's controls, which store nothing. The
// template's owner-drawn buttons are left out: with nothing to draw they would show blank.
void CModule::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = nullptr;
    bool newGroup = true;
    for (const PlaceholderControl& control : PlaceholderControls(m_templateId)) {
        // A new-row entry closes the current row. The next shown control opens another row, which
        // also starts a new radio group, so the radios in one row form one group. For example,
        // radio, radio, new row, radio gives two groups.
        if (control.m_kind == PlaceholderKind::kNewRow) {
            row = nullptr;
            continue;
        }
        if (control.m_kind == PlaceholderKind::kBlank) {
            continue;
        }
        if (!row) {
            row = AddRow(page);
            newGroup = true;
        }
        const int id = control.m_id;
        if (control.m_kind == PlaceholderKind::kRadio) {
            AddRadio(*row, id, newGroup, false);
            newGroup = false;
        } else {
            AddButton(*row, id);
        }
    }
    page.AddStretchSpacer();
}

void CModule::Relayout() {
    // This is called after controls change, so that both the layout and the scroll area follow.
    Layout();
    FitInside();
}

std::string CModule::Text(int controlId) const {
    // Each template has its own block of string ids, kModuleTextStride apart, indexed by control
    // id.
    return qm::LoadString(static_cast<UINT>(m_templateId) * kModuleTextStride +
                          static_cast<UINT>(controlId));
}

void CModule::ReportChange(wxCommandEvent&) {
    OnSettingChanged();
}

wxBoxSizer* CModule::AddRow(wxSizer& sizer) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer.Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    return row;
}

wxCheckBox* CModule::AddCheck(wxSizer& sizer, int id, bool reports) {
    auto* check = new wxCheckBox(this, id, CaptionOf(Text(id)));
    sizer.Add(check, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    if (reports) {
        check->Bind(wxEVT_CHECKBOX, &CModule::ReportChange, this);
    }
    return check;
}

wxRadioButton* CModule::AddRadio(wxSizer& sizer, int id, bool firstOfGroup, bool reports) {
    auto* radio = new wxRadioButton(this, id, CaptionOf(Text(id)), wxDefaultPosition, wxDefaultSize,
                                    firstOfGroup ? wxRB_GROUP : 0);
    sizer.Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    if (reports) {
        radio->Bind(wxEVT_RADIOBUTTON, &CModule::ReportChange, this);
    }
    return radio;
}

wxTextCtrl* CModule::AddEdit(wxSizer& sizer, int labelId, int id, int afterId, long style,
                             bool reports) {
    if (labelId) {
        AddLabel(sizer, labelId);
    }
    auto* edit = new wxTextCtrl(this, id, "", wxDefaultPosition,
                                wxSize(style & wxTE_MULTILINE ? 260 : 120, -1), style);
    sizer.Add(edit, style & wxTE_MULTILINE ? 1 : 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    if (afterId) {
        AddLabel(sizer, afterId);
    }
    if (reports) {
        edit->Bind(wxEVT_TEXT, &CModule::ReportChange, this);
    }
    return edit;
}

wxTextCtrl* CModule::AddWideEdit(wxSizer& sizer, int labelId, int id, long style) {
    wxTextCtrl* edit = AddEdit(sizer, labelId, id, 0, style);
    // The wide edit is at least 300 pixels wide and, like a multi-line edit, stretches along its
    // row.
    edit->SetMinSize(wxSize(kWideEdit, edit->GetMinSize().y));
    sizer.GetItem(edit)->SetProportion(1);
    return edit;
}

wxStaticText* CModule::AddLabel(wxSizer& sizer, int id) {
    auto* label = new wxStaticText(this, id, CaptionOf(Text(id)));
    sizer.Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    return label;
}

wxButton* CModule::AddButton(wxSizer& sizer, int id) {
    auto* button = new wxButton(this, id, CaptionOf(Text(id)));
    sizer.Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    return button;
}

wxChoice* CModule::AddChoice(wxSizer& sizer, int labelId, int id, bool reports) {
    if (labelId) {
        AddLabel(sizer, labelId);
    }
    auto* choice = new wxChoice(this, id);
    sizer.Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    if (reports) {
        choice->Bind(wxEVT_CHOICE, &CModule::ReportChange, this);
    }
    return choice;
}

CCaptureWnd* CModule::GetCaptureWnd() const {
    // Without a document there is no capture window.
    return m_pDoc ? m_pDoc->Records().GetCaptureWnd() : nullptr;
}

void CModule::OnSettingChanged() {
    if (wxWindow* apply = FindWindow(IDC_APPLY)) {
        // Editing enables Apply, which InitModule disables when the page is first loaded.
        apply->Enable();
    }
    if (m_pDoc) {
        m_pDoc->m_settingsChanged = TRUE;
    }
}

// By default a page declares no blocks, so HasBlock holds only for block 0.
void CModule::GetBlockIds(std::vector<int>&) {}

std::string CModule::GetModulName() {
    return m_itemText;
}

BOOL CModule::InitModule() {
    if (wxWindow* apply = FindWindow(IDC_APPLY)) {
        apply->Disable();
    }
    return TRUE;
}

void CModule::OnInitialUpdate() {
    OnUpdate();
    // OnUpdate runs on every initial update and InitModule only on the first, so Apply is disabled
    // just once.
    if (m_firstUpdate) {
        InitModule();
        m_firstUpdate = false;
    }
}

void CModule::OnActivateView(bool activate) {
    if (!m_pDoc) {
        return;
    }
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        // While the page is active, its window handle is recorded as the live settings window;
        // leaving the page clears it.
        records.m_captureSettings.m_liveSettingsWnd = activate ? GetSafeHwnd() : nullptr;
    });
    if (!activate) {
        RestoreMonitoringState(*m_pDoc);
    }
}

BOOL CModule::HasBlock(int blockId) {
    // Block 0 belongs to every page.
    if (blockId == 0) {
        return TRUE;
    }
    std::vector<int> ids;
    GetBlockIds(ids);
    return std::find(ids.begin(), ids.end(), blockId) != ids.end() ? TRUE : FALSE;
}

bool CModule::OnApply() {
    // Without a host there is nothing to apply, which counts as success.
    return !m_host || m_host->ApplyChanges(TRUE);
}

void CModule::OnOK() {
    if (OnApply()) {
        // Closing is skipped when applying fails, so the page stays open with its edits.
        OnCancel();
    }
}

void CModule::OnCancel() {
    if (m_host) {
        m_host->CloseSettingsWindow();
    }
}

void CModule::OnHelp() {
    wxMessageBox(qm::gui::LoadText(IDS_MODULE_HELP_TEXT), wxString::FromUTF8(GetModulName()), wxOK,
                 this);
}

void CModule::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case wxID_OK:
        OnOK();
        break;
    case wxID_CANCEL:
        OnCancel();
        break;
    case IDC_APPLY:
        OnApply();
        break;
    default:
        // Every other bound id, which is only IDC_HELP, shows the help text.
        OnHelp();
        break;
    }
}

LRESULT CModule::OnNewImageMessage(WPARAM, LPARAM) {
    OnNewImage();
    return 0;
}

void RestoreMonitoringState(CQuillmereDoc& doc) {
    CCaptureWnd* capture = doc.Records().GetCaptureWnd();
    if (!capture) {
        return;
    }
    // When monitoring is wanted, the code only makes sure the camera runs.
    if (doc.m_actionHandler.IsMonitoringWanted()) {
        if (!capture->IsRunning()) {
            capture->Start();
        }
        return;
    }
    // A stopped camera still shows its live picture, unless it lets its source go.
    if (!capture->IsFrameTimerRunning() && !doc.Records().Capture().m_disconnectIfStopped) {
        capture->Start();
    }
    // Monitoring is not wanted here, so a running camera, including one just started above, is
    // stopped.
    if (capture->IsRunning()) {
        capture->Stop(FALSE);
    }
}
