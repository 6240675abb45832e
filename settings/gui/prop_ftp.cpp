/*
 * Edits the camera's HTML template, its upload target and the dial-up entry, and offers a test
 * upload and a dial test. Three field binders divide the settings: m_target holds what a test
 * upload uses, m_fields the upload switches and rate limit, and m_dialIn the dial-up login. A test
 * upload swaps the page's target into the record set and polls the upload job on a timer while the
 * sheet is disabled. When it ends, the saved target is put back. Dialling and hanging up run
 * through m_testRun as a work function plus a completion handler, and they set one flag shared by
 * every page.
 */
#include "settings/gui/prop_ftp.h"

#include "engine/action_transports.h"
#include "engine/camera_settings_fields.h"
#include "engine/quillmere_doc.h"
#include "netservices/dial_up_manager.h"
#include "netservices/ftp_connection.h"
#include "platform/gui/string_text.h"
#include "platform/network_folder.h"
#include "platform/nmcli_ras.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/user_services.h"
#include "platform/whole_file.h"
#include "settings/gui/source_view_dlg.h"
#include "settings/upload_target_text.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

namespace {

// Whether the page's dial test holds the line, for every instance of the page.
bool s_dialled = false;

// Built on first use from the file system's test and shared by every instance of the page.
NetworkFolderTest& NetworkFolders() {
    static NetworkFolderTest test = qm::IsOnNetworkFileSystem;
    return test;
}

bool IsFolderName(const std::string& server) {
    // A server that begins with '/' is a folder, for example "/mnt/share". An empty server is not.
    return !server.empty() && server.front() == '/';
}

} // namespace

// The folder check's answer only redraws the connection radios and the login fields. It does not
// mark the page modified.
CPropFTP::CPropFTP(CQuillmereDoc* doc, CDialUpManager* dialUp)
    : CPropertyPage(qm::gui::LoadText(IDS_PAGE_HTML_UPLOAD), "IDD_PROP_FTP"), m_pDoc(doc),
      m_pDialUp(dialUp), m_testRun(this),
      m_networkCheck(NetworkFolders(),
                     [this](const std::string&, const bool&) { ShowConnection(); }),
      m_uploadTimer(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnUploadTimer(); });
}

CPropFTP::~CPropFTP() {
    // The test run is joined first. If the upload timer is still running, a test upload was under
    // way, so the camera's saved target is put back just as EndTestUpload would do.
    m_testRun.Join();
    if (m_uploadTimer.IsRunning()) {
        m_uploadTimer.Stop();
        m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
            records.m_uploadSettings = m_savedUpload;
            records.m_htmlSettings = m_savedHtml;
        });
    }
}

bool CPropFTP::HasDialled() {
    return s_dialled;
}

void CPropFTP::SetNetworkFolderTest(NetworkFolderTest test) {
    NetworkFolders() = test ? std::move(test) : NetworkFolderTest(qm::IsOnNetworkFileSystem);
}

UploadConnection CPropFTP::KnownConnection() const {
    return ConnectionOf(EditText(IDC_SERVER), [this](const std::string& folder) {
        return m_networkCheck.Known(folder).value_or(false);
    });
}

void CPropFTP::SetText(int id, const std::string& text) {
    // Skipping equal text spares the change event that SetValue would otherwise send.
    if (EditText(id) != text) {
        Edit(id)->SetValue(wxString::FromUTF8(text));
    }
}

void CPropFTP::SetResult(const std::string& text) {
    FindWindow(IDC_DIAL_RESULT)->SetLabel(wxString::FromUTF8(text));
}

std::string CPropFTP::SelectedEntry() const {
    const auto* list = static_cast<wxListBox*>(FindWindow(IDC_PHONEBOOK));
    const int selection = list->GetSelection();
    // Empty when nothing is selected, and callers treat an empty result as having no phonebook
    // entry.
    return selection == wxNOT_FOUND ? std::string() : list->GetString(selection).utf8_string();
}

bool CPropFTP::OnInitDialog() {
    m_initialising = true;
    m_target.Bind(Edit(IDC_SOURCE_FILE), qm::kHtmlTemplateFile);
    m_target.Bind(Edit(IDC_DESTINATION), qm::kHtmlPageName);
    m_target.Bind(Check(IDC_STATIC_NAMES), qm::kHtmlStaticNames);
    m_target.BindExample(Edit(IDC_SERVER), qm::kUploadServer);
    m_target.Bind(Edit(IDC_DIRECTORY), qm::kUploadServerFolder);
    m_target.Bind(Edit(IDC_PASSWORD), qm::kUploadPassword);
    m_target.BindExample(Edit(IDC_LOGIN), qm::kUploadUserName);
    m_fields.Bind(Check(IDC_UPLOAD_ON), qm::kUploadUploadOn);
    m_fields.Bind(Check(IDC_RATE_LIMIT_ON), qm::kUploadRateLimitOn);
    m_fields.BindDuration(Edit(IDC_RATE_LIMIT), qm::kUploadRateLimit, false);
    m_fields.Bind(Check(IDC_USE_DIAL_IN), qm::kUploadOverDialUp);
    // The profile keeps its own user and domain; the page shows and stores the camera's.
    m_dialIn.Bind(Edit(IDC_RAS_USER), qm::kRasUserName);
    m_dialIn.Bind(Edit(IDC_RAS_PASSWORD), qm::kRasPassword);
    m_dialIn.Bind(Edit(IDC_RAS_DOMAIN), qm::kRasDomain);
    // The stored entry is copied out under the read so that it can be matched against the
    // phonebook afterwards.
    std::string storedEntry;
    m_pDoc->Records().Read([&](const CCameraRecordSet& records) {
        m_target.Write(records.m_htmlSettings);
        m_target.Write(records.m_uploadSettings);
        m_fields.Write(records.m_uploadSettings);
        m_dialIn.Write(records.m_rasSettings);
        storedEntry = records.m_rasSettings.m_entry;
    });

    auto* list = static_cast<wxListBox*>(FindWindow(IDC_PHONEBOOK));
    std::vector<std::string> entries;
    // The list stays empty when dial-up is unavailable or the phonebook cannot be read. Otherwise
    // the stored entry is selected, or the first entry when the stored one is no longer listed.
    if (CQuillmereDoc::IsDialUpAvailable() && qm::RasEnumEntries(entries)) {
        for (const std::string& entry : entries) {
            list->Append(wxString::FromUTF8(entry));
        }
        const auto found = std::find(entries.begin(), entries.end(), storedEntry);
        if (!entries.empty()) {
            list->SetSelection(found == entries.end() ? 0
                                                      : static_cast<int>(found - entries.begin()));
        }
    }
    // The dial flag outlives any page, so a page opened while the line is still held by an earlier
    // one offers to hang up.
    if (s_dialled) {
        FindWindow(IDC_TEST_DIAL_IN)->SetLabel(qm::gui::LoadText(IDS_DIAL_OUT));
    }

    FindWindow(IDC_SERVER)->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the default focus handling run as well.
        event.Skip();
        const std::string server = EditText(IDC_SERVER);
        if (IsFolderName(server)) {
            // Leaving the field uses RequestNow, whereas a typed change goes through Request.
            m_networkCheck.RequestNow(server);
        }
        NormalizeTarget();
    });
    // The target is written in its stored form once the user has left it: rewriting it under
    // the caret would garble what is being typed.
    FindWindow(IDC_DIRECTORY)->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        NormalizeTarget();
    });
    FindWindow(IDC_FTP)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnFtp(); });
    FindWindow(IDC_LAN)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnLan(); });
    FindWindow(IDC_LOCAL)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnLocal(); });
    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelectPhonebookEntry(); });
    FindWindow(IDC_BROWSE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseTemplate(); });
    FindWindow(IDC_VIEW_SOURCE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewSource(); });
    FindWindow(IDC_TEST_DIAL_IN)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestDialIn(); });
    FindWindow(IDC_TEST_UPLOAD)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestUpload(); });

    // Initialising ends first so that OnSelectPhonebookEntry's call to OnControlChanged sets the
    // enabled states. SetModified(false) then clears the modified mark that call left.
    m_initialising = false;
    OnSelectPhonebookEntry();
    SetModified(false);
    return true;
}

void CPropFTP::OnControlChanged() {
    if (m_initialising) {
        return;
    }
    const bool upload = Checked(IDC_UPLOAD_ON);
    for (int id : {IDC_RATE_LIMIT_ON, IDC_SERVER, IDC_DIRECTORY, IDC_LOGIN, IDC_PASSWORD, IDC_FTP,
                   IDC_LAN, IDC_LOCAL}) {
        FindWindow(id)->Enable(upload);
    }
    // The rate-limit edit needs both upload and its own box. Dial-in also needs dial-up to be
    // available.
    FindWindow(IDC_RATE_LIMIT)->Enable(upload && Checked(IDC_RATE_LIMIT_ON));
    FindWindow(IDC_USE_DIAL_IN)->Enable(upload && CQuillmereDoc::IsDialUpAvailable());
    // The login and the test belong to a phonebook entry: without one listed they do nothing.
    const bool entry = !SelectedEntry().empty();
    for (int id : {IDC_RAS_USER, IDC_RAS_PASSWORD, IDC_RAS_DOMAIN, IDC_TEST_DIAL_IN}) {
        // The test button stays enabled while the page holds the line, so the user can hang up
        // even with no entry selected.
        FindWindow(id)->Enable(entry || (id == IDC_TEST_DIAL_IN && s_dialled));
    }
    // Runs after the loop, because the loop has just enabled login and password for every kind of
    // server.
    ShowConnection();
    const std::string server = EditText(IDC_SERVER);
    if (IsFolderName(server)) {
        // The folder check's later answer calls ShowConnection again with the known kind.
        m_networkCheck.Request(server);
    }
    SetModified();
}

void CPropFTP::ShowConnection() {
    const UploadConnection connection = KnownConnection();
    // The login fields are disabled for any target other than FTP. For FTP they come back on only
    // while upload is on.
    if (connection != UploadConnection::kFtp) {
        FindWindow(IDC_LOGIN)->Disable();
        FindWindow(IDC_PASSWORD)->Disable();
    } else if (Checked(IDC_UPLOAD_ON)) {
        FindWindow(IDC_LOGIN)->Enable();
        FindWindow(IDC_PASSWORD)->Enable();
    }
    // A radio group always has one checked radio: the hidden one stands for a target of none of
    // the three kinds.
    int radio = XRCID("NO_CONNECTION");
    if (connection == UploadConnection::kFtp) {
        radio = IDC_FTP;
    } else if (connection == UploadConnection::kLan) {
        radio = IDC_LAN;
    } else if (connection == UploadConnection::kLocal) {
        radio = IDC_LOCAL;
    }
    static_cast<wxRadioButton*>(FindWindow(radio))->SetValue(true);
}

void CPropFTP::NormalizeTarget() {
    std::string server = EditText(IDC_SERVER);
    std::string directory = EditText(IDC_DIRECTORY);
    // Both strings are rewritten into their stored form, and only a field that changed is written
    // back.
    NormalizeUploadTarget(server, directory, nullptr);
    // Without a change event: the change handler calls here.
    if (EditText(IDC_DIRECTORY) != directory) {
        Edit(IDC_DIRECTORY)->ChangeValue(wxString::FromUTF8(directory));
    }
    if (EditText(IDC_SERVER) != server) {
        Edit(IDC_SERVER)->ChangeValue(wxString::FromUTF8(server));
    }
}

bool CPropFTP::TakeServer() {
    const std::string server = EditText(IDC_SERVER);
    FtpServerAddress address;
    // Passes when upload is off, when the server is not an FTP name, or when the name parses. Only
    // an FTP name that does not parse blocks the Apply.
    if (!Checked(IDC_UPLOAD_ON) || !IsFtpServerName(server) ||
        ParseFtpServerName(server, address)) {
        return true;
    }
    qm::MessageBox(qm::FormatString(IDS_NO_FTP_ADDRESS, server.c_str()),
                   qm::MB_OK | qm::MB_ICONEXCLAMATION);
    Edit(IDC_SERVER)->SetFocus();
    Edit(IDC_SERVER)->SelectAll();
    return false;
}

void CPropFTP::OnFtp() {
    // The server text is converted first so that OnControlChanged and ShowConnection see the new
    // kind.
    SetText(IDC_SERVER, AsFtpServer(EditText(IDC_SERVER)));
    OnControlChanged();
    NormalizeTarget();
}

void CPropFTP::OnLan() {
    SetText(IDC_SERVER, AsFolderServer(EditText(IDC_SERVER)));
    OnControlChanged();
    NormalizeTarget();
}

void CPropFTP::OnLocal() {
    // A local folder is written the same way as a LAN one. Which radio ends up checked is decided
    // by the network check, not by the button pressed.
    OnLan();
}

void CPropFTP::OnSelectPhonebookEntry() {
    // The profile holds user and domain itself, so the page keeps its own values and only
    // checks that the entry is still there.
    std::vector<std::string> entries;
    const std::string entry = SelectedEntry();
    std::string result;
    // The missing-entry message appears only when the phonebook was read and does not contain the
    // selection. Otherwise the result line is cleared.
    if (CQuillmereDoc::IsDialUpAvailable() && qm::RasEnumEntries(entries) &&
        std::find(entries.begin(), entries.end(), entry) == entries.end()) {
        result = qm::LoadString(IDS_RAS_ENTRY_MISSING);
    }
    SetResult(result);
    OnControlChanged();
}

void CPropFTP::DialTest(int mode, std::function<void()> then) {
    // For example, mode -1 while the page holds the line gives dial false, so the hang-up branch
    // runs. Mode 1 while a test is running calls then at once.
    const bool dial = mode == 1 || (mode == -1 && !s_dialled);
    if (dial == s_dialled || m_testRun.IsRunning()) {
        // Already up through the page, or nothing of the page's to take down.
        if (then) {
            then();
        }
        return;
    }
    if (!dial) {
        m_testRun.Start(
            [dialUp = m_pDialUp] {
                if (dialUp) {
                    dialUp->HangUp();
                }
                return std::string();
            },
            [this, then](const std::string&) {
                s_dialled = false;
                FindWindow(IDC_TEST_DIAL_IN)->SetLabel(qm::gui::LoadText(IDS_TEST_DIAL_IN));
                SetResult("");
                if (then) {
                    then();
                }
            });
        return;
    }
    SetResult(qm::LoadString(IDS_OPEN_CONNECTION));
    m_testRun.Start(
        [dialUp = m_pDialUp, entry = SelectedEntry(), user = EditText(IDC_RAS_USER),
         password = EditText(IDC_RAS_PASSWORD), domain = EditText(IDC_RAS_DOMAIN)] {
            std::string text;
            const bool up = dialUp && dialUp->Dial(entry, user, password, domain, text);
            // Success is packed into the first character, "1" or "0", followed by the manager's
            // text. The completion reads it back and shows the rest.
            return (up ? "1" : "0") + text;
        },
        [this, then](const std::string& result) {
            if (result.front() == '1') {
                s_dialled = true;
                FindWindow(IDC_TEST_DIAL_IN)->SetLabel(qm::gui::LoadText(IDS_DIAL_OUT));
            }
            SetResult(result.substr(1));
            if (then) {
                then();
            }
        });
}

void CPropFTP::ShowLog(const std::string& log) {
    wxTextCtrl* box = Edit(IDC_LOG);
    // Writes only a changed log, then scrolls to its end. The poll timer calls here on every tick.
    if (box->GetValue().utf8_string() != log) {
        box->ChangeValue(wxString::FromUTF8(log));
        box->ShowPosition(box->GetLastPosition());
    }
}

void CPropFTP::OnTestUpload() {
    if (IsTestRunning()) {
        return;
    }
    // The camera's own run uses the job the test would use: the test waits its turn.
    if (m_pDoc->m_actionHandler.IsUploadRunning()) {
        ShowLog(qm::LoadString(IDS_UPLOAD_TEST_BUSY));
        return;
    }
    NormalizeTarget();
    // The camera's target is saved and replaced by the page's values for the test. EndTestUpload
    // or the destructor puts the saved copy back.
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        m_savedUpload = records.m_uploadSettings;
        m_savedHtml = records.m_htmlSettings;
        m_target.Read(records.m_uploadSettings);
        m_target.Read(records.m_htmlSettings);
    });
    m_testDialled = false;
    // Dials first only when dial-in is chosen and the page holds no line. m_testDialled records
    // whether this test dialled, so that EndTestUpload hangs up only that line.
    if (Checked(IDC_USE_DIAL_IN) && !s_dialled) {
        DialTest(1, [this] {
            m_testDialled = s_dialled;
            StartTestUpload();
        });
    } else {
        StartTestUpload();
    }
}

void CPropFTP::StartTestUpload() {
    CUploadJob* job = m_pDoc->m_actionHandler.MakeUploadJob();
    ShowLog("");
    if (job) {
        job->SetLogging(TRUE);
    }
    // A missing job, or one that fails to start, ends the test at once, and that also restores the
    // saved target.
    if (!job || !job->StartUpload()) {
        EndTestUpload();
        return;
    }
    // The whole sheet is disabled while the upload runs, so no setting can be edited or applied
    // during the test.
    wxGetTopLevelParent(this)->Disable();
    m_uploadTimer.Start(kUploadPollMs);
}

void CPropFTP::OnUploadTimer() {
    CUploadJob* job = m_pDoc->m_actionHandler.GetUploadJob();
    if (job) {
        ShowLog(job->GetLogText());
    }
    if (!job || !job->IsRunning()) {
        EndTestUpload();
    }
}

void CPropFTP::EndTestUpload() {
    // Tells a started test from one that never started, since only a started test disabled the
    // sheet.
    const bool wasRunning = m_uploadTimer.IsRunning();
    m_uploadTimer.Stop();
    if (CUploadJob* job = m_pDoc->m_actionHandler.GetUploadJob()) {
        ShowLog(job->GetLogText());
        job->SetLogging(FALSE);
    }
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        records.m_uploadSettings = m_savedUpload;
        records.m_htmlSettings = m_savedHtml;
    });
    if (wasRunning) {
        wxGetTopLevelParent(this)->Enable();
    }
    if (m_testDialled) {
        m_testDialled = false;
        DialTest(0);
    }
}

void CPropFTP::OnViewSource() {
    const std::string path = EditText(IDC_SOURCE_FILE);
    std::string text;
    if (!ReadTextFile(path, text)) {
        qm::MessageBox(qm::FormatString(IDS_VIEW_SOURCE_UNREADABLE, path.c_str()),
                       qm::MB_OK | qm::MB_ICONEXCLAMATION);
        return;
    }
    CSourceViewDlg view(wxGetTopLevelParent(this), path, text);
    view.ShowModal();
}

void CPropFTP::OnBrowseTemplate() {
    wxFileDialog dialog(this, wxString(), wxString(), wxString::FromUTF8(EditText(IDC_SOURCE_FILE)),
                        qm::gui::LoadText(IDS_TEMPLATE_FILES_FILTER), wxFD_OPEN);
    if (dialog.ShowModal() == wxID_OK) {
        const std::string chosen = dialog.GetPath().utf8_string();
        std::string destination = EditText(IDC_DESTINATION);
        const size_t nameDot = destination.rfind('.');
        const size_t chosenDot = chosen.rfind('.');
        // The destination keeps its name and takes the chosen file's extension: "index.html" with
        // "page.shtml" gives "index.shtml". With no dot in the destination, its whole text is
        // kept.
        destination = destination.substr(0, nameDot) +
                      (chosenDot == std::string::npos ? std::string() : chosen.substr(chosenDot));
        SetText(IDC_SOURCE_FILE, chosen);
        SetText(IDC_DESTINATION, destination);
    }
    SetModified();
}

bool CPropFTP::OnApply() {
    // Stops before writing anything when a count or the FTP server name is refused.
    if (!m_fields.TakeCounts() || !TakeServer()) {
        return false;
    }
    // Normalised before reading so that the stored target is in the same form the fields show
    // after leaving focus.
    NormalizeTarget();
    const std::string entry = SelectedEntry();
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        m_target.Read(records.m_htmlSettings);
        records.m_htmlSettings.m_pageName =
            StoredDestinationName(records.m_htmlSettings.m_pageName);
        m_target.Read(records.m_uploadSettings);
        m_fields.Read(records.m_uploadSettings);
        // With no phonebook entry selected, the stored entry and the dial-in login keep their
        // earlier values.
        if (!entry.empty()) {
            records.m_rasSettings.m_entry = entry;
            m_dialIn.Read(records.m_rasSettings);
        }
    });
    return CPropertyPage::OnApply();
}
