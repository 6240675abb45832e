/*
 * Drives the update dialog through two steps, each run on a worker thread. OnOK first calls
 * CheckForUpdate, whose worker fills m_checkResult and posts UM_UPDATESTEPDONE with 0; OnStepDone
 * joins the worker and calls FinishCheck. FinishCheck may set the shared update state to
 * kUpdateFound, and then the next OK calls StartSetupDownload, whose worker posts 1 for
 * FinishSetupDownload. The workers write their progress through StatusBoxTarget, which passes a
 * std::string pointer in WM_GETTEXT and WM_SETTEXT. The busy flag marks a running step, and the
 * destructor releases both message targets before it joins the worker.
 */
#include "shell/gui/auto_update_dlg.h"

#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/window_messages.h"
#include "shell/gui/link_button.h"
#include "shell/gui/main_frame.h"
#include "shell/open_address.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

constexpr int kBorder = 8;
constexpr int kMessageWidth = 380;
// The message and status box heights are counted in text lines and multiplied by GetCharHeight.
constexpr int kMessageLines = 7;
constexpr int kStatusLines = 4;

wxString Text(const std::string& text) {
    return wxString::FromUTF8(text);
}

// Each call opens the program's profile key again.
std::string ProgramValue(const char* name) {
    return CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadString(name);
}

} // namespace

// UM_REFRESHCONTROLS comes from FinishCheck's SendMessage, and UM_UPDATESTEPDONE is posted by the
// worker when its step ends.
wxBEGIN_EVENT_TABLE(CAutoUpdateDlg, wxDialog)
    EVT_USER_MESSAGE(UM_REFRESHCONTROLS, CAutoUpdateDlg::RefreshControls)
    EVT_USER_MESSAGE(UM_UPDATESTEPDONE, CAutoUpdateDlg::OnStepDone)
wxEND_EVENT_TABLE()

LRESULT CAutoUpdateDlg::StatusBoxTarget::OnMessage(UINT message, WPARAM, LPARAM lParam) {
    // lParam carries a std::string. WM_GETTEXT copies the whole box text into it; WM_SETTEXT
    // replaces the box text and repaints it at once. A null pointer, or a box not built yet,
    // changes nothing.
    auto* text = reinterpret_cast<std::string*>(lParam);
    if (!text || !m_dialog.m_statusBox) {
        return 0;
    }
    if (message == WM_GETTEXT) {
        *text = m_dialog.m_statusBox->GetValue().utf8_string();
    } else if (message == WM_SETTEXT) {
        m_dialog.m_statusBox->ChangeValue(Text(*text));
        m_dialog.m_statusBox->Update();
    }
    return 0;
}

// A vertical sizer stacks the message, second text, status box, what's-new link, start check box
// and the OK and Cancel buttons; SetSizerAndFit sizes the dialog to them.
CAutoUpdateDlg::CAutoUpdateDlg(wxWindow* parent, std::atomic<int>& updateState,
                               UpdateCheckPlace place)
    : wxDialog(parent, wxID_ANY, Text(qm::LoadString(IDS_UPDATE_CAPTION))),
      m_updateState(updateState), m_place(std::move(place)) {
    const int lineHeight = GetCharHeight();
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_messageText = new wxStaticText(this, IDC_MESSAGE, wxEmptyString, wxDefaultPosition,
                                     wxSize(kMessageWidth, lineHeight * kMessageLines));
    top->Add(m_messageText, 0, wxEXPAND | wxALL, kBorder);
    m_secondTextCtrl = new wxStaticText(this, IDC_SECOND_TEXT, wxEmptyString);
    top->Add(m_secondTextCtrl, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    m_statusBox = new wxTextCtrl(this, IDC_STATUS, wxEmptyString, wxDefaultPosition,
                                 wxSize(kMessageWidth, lineHeight * kStatusLines + kBorder),
                                 wxTE_MULTILINE | wxTE_READONLY);
    top->Add(m_statusBox, 0, wxEXPAND | wxALL, kBorder);
    m_whatIsNew = new CLinkButton(
        this, IDC_WHAT_IS_NEW, wxSize(kMessageWidth, lineHeight + 4),
        [this](wxDC& dc, const wxRect& rect, bool focused) { OnDrawItem(dc, rect, focused); });
    top->Add(m_whatIsNew, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    m_startCheckBox =
        new wxCheckBox(this, IDC_START_CHECK, Text(qm::LoadString(IDS_UPDATE_START_CHECK)));
    top->Add(m_startCheckBox, 0, wxALL, kBorder);
    auto* buttons = new wxStdDialogButtonSizer;
    m_okButton = new wxButton(this, wxID_OK);
    buttons->AddButton(m_okButton);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    // Skipping lets the base class handle the show as well; only showing, not hiding, reaches
    // OnShowWindow.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) {
            OnShowWindow();
        }
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    // Closing the window counts as Cancel, so a running step is cancelled and joined.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnStartCheckClicked(); }, IDC_START_CHECK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnWhatIsNew(); }, IDC_WHAT_IS_NEW);
}

CAutoUpdateDlg::~CAutoUpdateDlg() {
    // Nothing the worker sends may reach a dialog on its way out.
    m_statusTarget.Release();
    m_target.Release();
    // The worker is joined only after both targets are released, so a step that ends now posts to
    // no window. OnDestroy then saves the check box and resets the update state.
    StopWorker();
    OnDestroy();
}

bool CAutoUpdateDlg::OnInitDialog() {
    DWORD start = 0;
    // The check box is checked when the StartAutoUpdate value is nonzero; if the value cannot be
    // read, start stays 0.
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword("StartAutoUpdate", start);
    m_startCheck = start != 0;
    m_message = qm::LoadString(IDS_UPDATE_CLICK_OK);
    DoDataExchange(false);
    return true;
}

void CAutoUpdateDlg::DoDataExchange(bool saveAndValidate) {
    // Saving reads back only the check box; loading sets every control from the fields and rewraps
    // the message to the fixed width.
    if (saveAndValidate) {
        m_startCheck = m_startCheckBox->GetValue();
        return;
    }
    m_statusBox->ChangeValue(Text(m_statusLog));
    m_messageText->SetLabel(Text(m_message));
    m_messageText->Wrap(kMessageWidth);
    m_secondTextCtrl->SetLabel(Text(m_secondText));
    m_startCheckBox->SetValue(m_startCheck);
}

LRESULT CAutoUpdateDlg::RefreshControls(WPARAM, LPARAM) {
    DoDataExchange(false);
    return 0;
}

// Text is appended with no separator and painted right away, so the status shows while the window
// is busy.
void CAutoUpdateDlg::AppendStatus(const std::string& text) {
    m_statusLog += text;
    RefreshControls();
    Refresh();
    Update();
}

void CAutoUpdateDlg::OnShowWindow() {
    // When an update is already known, OK runs after the show has finished and goes straight to
    // the setup download.
    if (m_updateState.load() != 0) {
        CallAfter([this] { OnOK(); });
    }
}

void CAutoUpdateDlg::OnOK() {
    // While a step runs, a second OK is ignored.
    if (IsBusy()) {
        return;
    }
    if (m_updateState.load() == 0) {
        CheckForUpdate();
    } else {
        StartSetupDownload();
    }
}

void CAutoUpdateDlg::CheckForUpdate() {
    AppendStatus(qm::LoadString(IDS_UPDATE_STATUS_DOWNLOAD_INFO));
    RunOnWorker([this] {
        m_checkResult = CheckUpdateInformation(m_place, m_statusTarget.Get(), &m_cancel);
        qm::PostMessage(m_target.GetSafeHwnd(), UM_UPDATESTEPDONE, 0);
    });
}

void CAutoUpdateDlg::FinishCheck() {
    // Both failures return before the ready status and the link refresh. NewerVersion enables OK
    // and sets kUpdateFound, which makes the next OK download the setup and makes OnDrawItem show
    // the link.
    switch (m_checkResult.outcome) {
    case UpdateInfoResult::Outcome::NoAddress:
        m_message = qm::LoadString(IDS_UPDATE_NO_ADDRESS);
        AppendStatus(qm::LoadString(IDS_UPDATE_STATUS_FAILED));
        return;
    case UpdateInfoResult::Outcome::NoInformation:
        m_message = qm::LoadString(IDS_UPDATE_NO_INFORMATION);
        AppendStatus(qm::LoadString(IDS_UPDATE_STATUS_FAILED));
        return;
    case UpdateInfoResult::Outcome::NewerVersion:
        m_message = qm::FormatString(IDS_UPDATE_NEWER_VERSION, m_place.ownVersion.c_str(),
                                     m_checkResult.remoteVersion.c_str());
        m_okButton->Enable(true);
        qm::SendMessage(m_target.GetSafeHwnd(), UM_REFRESHCONTROLS);
        m_updateState = kUpdateFound;
        break;
    case UpdateInfoResult::Outcome::UpToDate:
        m_message = qm::LoadString(IDS_UPDATE_UP_TO_DATE);
        // When nothing is newer there is nothing to download, so OK is disabled.
        m_okButton->Enable(false);
        break;
    }
    AppendStatus(qm::LoadString(IDS_UPDATE_STATUS_READY));
    m_whatIsNew->Refresh();
}

void CAutoUpdateDlg::StartSetupDownload() {
    // The message reports whether an UpdateLocation is set, and the log is cleared so that only
    // the setup download's status shows.
    const bool located = !ProgramValue("UpdateLocation").empty();
    m_message = qm::LoadString(located ? IDS_UPDATE_DOWNLOAD_STARTS : IDS_UPDATE_NO_LOCATION);
    RefreshControls();
    m_statusLog.clear();
    AppendStatus(qm::LoadString(IDS_UPDATE_STATUS_DOWNLOAD_SETUP));
    RunOnWorker([this] {
        m_setupOutcome =
            DownloadAndStartSetup(m_place, m_statusTarget.Get(), &m_cancel, m_setupAddress);
        qm::PostMessage(m_target.GetSafeHwnd(), UM_UPDATESTEPDONE, 1);
    });
}

void CAutoUpdateDlg::FinishSetupDownload() {
    switch (m_setupOutcome) {
    // Both failures show the address the worker wrote to m_setupAddress.
    case SetupOutcome::NoAddress:
    case SetupOutcome::DownloadFailed:
        m_message = qm::FormatString(IDS_UPDATE_DOWNLOAD_FAILED, m_setupAddress.c_str());
        break;
    case SetupOutcome::NotGenuine:
        m_message = qm::LoadString(IDS_UPDATE_FILE_WRONG);
        break;
    case SetupOutcome::Started:
        // The program ends for the installation.
        if (CMainFrame* frame = CMainFrame::Get()) {
            // Closing the main frame waits until the current event has finished; this dialog then
            // ends with OK and skips the refresh.
            frame->CallAfter([frame] { frame->Close(); });
        }
        Finish(wxID_OK);
        return;
    }
    RefreshControls();
}

void CAutoUpdateDlg::RunOnWorker(std::function<void()> step) {
    // The cancel flag is reset before each step, and busy is set before the thread starts so that
    // OK is ignored until OnStepDone.
    m_cancel = false;
    SetBusy(true);
    m_worker.Start(std::move(step));
}

LRESULT CAutoUpdateDlg::OnStepDone(WPARAM setupStep, LPARAM) {
    // Joining first makes the worker's result fields final before they are read; wParam 0 is the
    // check and 1 is the setup download.
    m_worker.Join();
    SetBusy(false);
    if (setupStep) {
        FinishSetupDownload();
    } else {
        FinishCheck();
    }
    return 0;
}

void CAutoUpdateDlg::StopWorker() {
    // The step receives &m_cancel, so setting it first lets the worker stop before the join.
    m_cancel = true;
    m_worker.Join();
    SetBusy(false);
}

void CAutoUpdateDlg::SetBusy(bool busy) {
    // The flag keeps wxBeginBusyCursor and wxEndBusyCursor paired: setting the same value twice
    // does nothing.
    if (busy != m_busyCursor) {
        m_busyCursor = busy;
        if (busy) {
            wxBeginBusyCursor();
        } else {
            wxEndBusyCursor();
        }
    }
}

void CAutoUpdateDlg::OnCancel() {
    StopWorker();
    Finish(wxID_CANCEL);
}

// A modal dialog ends; a modeless one records the result and hides.
void CAutoUpdateDlg::Finish(int result) {
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

// The choice is written as soon as it is clicked, as 1 or 0, and the profile key is created if it
// is missing.
void CAutoUpdateDlg::OnStartCheckClicked() {
    DoDataExchange(true);
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    key.WriteDword("StartAutoUpdate", m_startCheck ? 1 : 0);
}

void CAutoUpdateDlg::OnDrawItem(wxDC& dc, const wxRect& rect, bool focused) {
    // Until an update is found, the link button draws nothing; FinishCheck refreshes it once one
    // is.
    if (m_updateState.load() != kUpdateFound) {
        return;
    }
    wxFont font = GetFont();
    font.SetUnderlined(true);
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(0, 0, 255));
    dc.DrawText(Text(qm::LoadString(IDS_UPDATE_WHAT_IS_NEW)), rect.GetTopLeft());
    if (focused) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(rect);
    }
}

void CAutoUpdateDlg::OnWhatIsNew() {
    OpenWebAddress(ProgramValue("UpdateInfo"));
}

void CAutoUpdateDlg::OnDestroy() {
    // The flag makes this run only once, however often it is called. Resetting the update state to
    // 0 makes the next dialog start with a check.
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    DoDataExchange(true);
    m_updateState = 0;
}
