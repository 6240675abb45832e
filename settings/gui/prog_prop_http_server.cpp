/*
 * Builds and runs the program-wide web server page: an enable box that governs name, port, web
 * root, password and listing, plus a homepage field with a test button. OnInitDialog first applies
 * Reset's defaults and then overwrites them with what the registry holds. Changes made in the
 * fields go through UpdateControls, which marks the page modified. CheckFields guards both leaving
 * the tab and Apply. Apply writes through one CProgramKeyWrites, then refreshes the password and
 * homepage fields and calls the restart callback with the enabled state.
 */
#include "settings/gui/prog_prop_http_server.h"

#include "engine/app_services.h"
#include "netservices/http_password.h"
#include "netservices/http_server_settings.h"
#include "platform/folder_access.h"
#include "platform/gui/string_text.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "settings/gui/stored_password.h"
#include "settings/program_key_writes.h"
#include "shell/open_address.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace {

constexpr int kBorder = 6;
// Wide enough for the three tabs and a web root path.
constexpr int kPageWidth = 480;
// Appended directly to the application directory to form Reset's web root.
constexpr char kRootFolder[] = "HttpRoot";
// A login shorter than this many seconds is taken as unset.
constexpr DWORD kShortestTimeout = 5;
// Written on Apply when the stored time-out is below kShortestTimeout: a stored 3 becomes 900,
// while a stored 60 is kept.
constexpr DWORD kDefaultTimeout = 900;

} // namespace

CProgPropHttpServer::CProgPropHttpServer(std::function<void(bool enabled)> restartHttpServer)
    : CPropertyPage(qm::gui::LoadText(IDS_HTTP_PAGE)),
      m_restartHttpServer(std::move(restartHttpServer)) {
    SetHasHelp(true);
}

void CProgPropHttpServer::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->SetMinSize(wxSize(kPageWidth, -1));
    m_enable = new wxCheckBox(this, IDC_ENABLE, qm::gui::LoadText(IDS_HTTP_ENABLE));
    top->Add(m_enable, 0, wxALL, kBorder);
    // Three columns of label, edit and optional button; column 1, the edit, takes any extra width.
    auto* grid = new wxFlexGridSizer(3, kBorder, kBorder);
    grid->AddGrowableCol(1);
    auto row = [&](UINT label, wxWindow* edit, wxWindow* button) {
        grid->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(label)), 0,
                  wxALIGN_CENTER_VERTICAL);
        grid->Add(edit, 1, wxEXPAND);
        if (button) {
            grid->Add(button);
        } else {
            // A zero spacer fills the third cell so the next row's label starts in the first
            // column again.
            grid->AddSpacer(0);
        }
    };
    row(IDS_HTTP_SERVER_NAME,
        new wxTextCtrl(this, IDC_SERVER_NAME, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_READONLY),
        nullptr);
    row(IDS_HTTP_PORT, new wxTextCtrl(this, IDC_PORT), nullptr);
    row(IDS_HTTP_ROOT, new wxTextCtrl(this, IDC_ROOT),
        new wxButton(this, IDC_BROWSE, qm::gui::LoadText(IDS_HTTP_BROWSE)));
    row(IDS_HTTP_PASSWORD,
        new wxTextCtrl(this, IDC_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_PASSWORD),
        nullptr);
    row(IDS_HTTP_HOMEPAGE,
        new wxTextCtrl(this, IDC_HOMEPAGE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_READONLY),
        new wxButton(this, IDC_TEST, qm::gui::LoadText(IDS_HTTP_TEST)));
    top->Add(grid, 0, wxEXPAND | wxALL, kBorder);
    m_allowListing =
        new wxCheckBox(this, IDC_ALLOW_LISTING, qm::gui::LoadText(IDS_HTTP_ALLOW_LISTING));
    top->Add(m_allowListing, 0, wxALL, kBorder);
    // Red text filled by ShowFieldError; it is empty while the fields are accepted.
    m_fieldError = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    0, kFieldErrorName);
    m_fieldError->SetForegroundColour(*wxRED);
    top->Add(m_fieldError, 0, wxEXPAND | wxALL, kBorder);
    top->Add(new wxButton(this, IDC_RESET, qm::gui::LoadText(IDS_SETTINGS_RESET)), 0, wxALL,
             kBorder);
    SetSizer(top);

    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); }, IDC_ENABLE);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); }, IDC_ALLOW_LISTING);
    // Values set through ChangeValue send no text event, so only the user's typing reaches
    // UpdateControls here.
    for (int id : {IDC_SERVER_NAME, IDC_PORT, IDC_ROOT}) {
        Edit(id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateControls(); });
    }
    // The placeholder written by ChangeValue does not set m_passwordEdited, so an untouched
    // placeholder keeps the stored hash on Apply.
    Edit(IDC_PASSWORD)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_passwordEdited = true;
        UpdateControls();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, IDC_RESET);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); }, IDC_TEST);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
}

bool CProgPropHttpServer::OnInitDialog() {
    // Each registry value found below overwrites its default; a missing one leaves the Reset value
    // in place.
    OnReset();
    // An older form of the password becomes its hash here; the page never sees the password.
    const CHttpServerSettings stored = LoadHttpServerSettings();
    m_hasStoredPassword = !stored.passwordHash.empty();
    // The server's reading, so that the page shows what the server does when the value is
    // missing.
    m_allowListing->SetValue(stored.allowListing);
    const CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    DWORD value = 0;
    // The exception: a missing or zero value clears the enable box that Reset had checked.
    m_enable->SetValue(key.ReadDword("HTTPServer", value) && value != 0);
    if (key.ReadDword("HttpServerPort", value)) {
        Edit(IDC_PORT)->ChangeValue(std::to_string(static_cast<int>(value)));
    }
    for (const auto& [id, name] :
         {std::pair{IDC_SERVER_NAME, "HttpServerName"}, std::pair{IDC_ROOT, "HttpServerRoot"}}) {
        const std::string text = key.ReadString(name);
        if (!text.empty()) {
            Edit(id)->ChangeValue(wxString::FromUTF8(text));
        }
    }
    Edit(IDC_PASSWORD)->ChangeValue(m_hasStoredPassword ? kStoredPasswordPlaceholder : "");
    m_passwordEdited = false;
    // The homepage is built here and after Apply only, so it shows the loaded or applied address,
    // not the one being typed.
    ShowHomepage();
    UpdateControls();
    // Nothing changed yet; OK still applies the page.
    SetModified(false);
    return true;
}

void CProgPropHttpServer::OnReset() {
    std::string name = ReadHostName();
    if (name.empty()) {
        name = ChooseHttpServerName({}, {}, ReadComputerName());
    }
    Edit(IDC_SERVER_NAME)->ChangeValue(wxString::FromUTF8(name));
    // Reset leaves the password and homepage fields as they are.
    m_enable->SetValue(true);
    m_allowListing->SetValue(CHttpServerSettings{}.allowListing);
    Edit(IDC_PORT)->ChangeValue(std::to_string(CHttpServerSettings::kDefaultPort));
    Edit(IDC_ROOT)->ChangeValue(wxString::FromUTF8(CAppServices::GetAppDir() + kRootFolder));
    UpdateControls();
}

void CProgPropHttpServer::UpdateControls() {
    // Every call marks the page modified, which is why OnInitDialog clears the flag afterwards.
    SetModified(true);
    const bool enabled = m_enable->GetValue();
    // Homepage and Test are enabled by ShowHomepage instead.
    for (int id :
         {IDC_SERVER_NAME, IDC_PORT, IDC_ROOT, IDC_ALLOW_LISTING, IDC_BROWSE, IDC_PASSWORD}) {
        FindWindow(id)->Enable(enabled);
    }
}

void CProgPropHttpServer::ShowHomepage() {
    const bool enabled = m_enable->GetValue();
    int port = CHttpServerSettings::kDefaultPort;
    // The port starts at the default, and the parse's answer is not checked.
    ParseHttpServerPort(Edit(IDC_PORT)->GetValue().utf8_string(), port);
    Edit(IDC_HOMEPAGE)
        ->ChangeValue(enabled ? wxString::FromUTF8(HttpServerHomepage(
                                    Edit(IDC_SERVER_NAME)->GetValue().utf8_string(), port))
                              : wxString());
    FindWindow(IDC_HOMEPAGE)->Enable(enabled);
    FindWindow(IDC_TEST)->Enable(enabled);
}

void CProgPropHttpServer::OnTest() {
    OpenWebAddress(Edit(IDC_HOMEPAGE)->GetValue().utf8_string());
}

void CProgPropHttpServer::OnBrowse() {
    wxDirDialog browser(this, wxEmptyString, Edit(IDC_ROOT)->GetValue(),
                        wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (browser.ShowModal() == wxID_OK) {
        // ChangeValue sends no text event, so the change is marked here.
        Edit(IDC_ROOT)->ChangeValue(browser.GetPath());
        UpdateControls();
    }
}

// A port the server cannot listen on, or a web root it cannot read from, is refused before
// anything is written: the page says why and the field gets the focus. A disabled server takes
// both as they are.
bool CProgPropHttpServer::CheckFields() {
    std::string problem;
    int field = 0;
    if (m_enable->GetValue()) {
        int port = 0;
        // Both fields are read, but the port is judged first and only the first problem is shown.
        const std::string rootProblem = FolderReadProblem(EditText(IDC_ROOT));
        if (!ParseHttpServerPort(EditText(IDC_PORT), port)) {
            problem = qm::LoadString(IDS_HTTP_PORT_INVALID);
            field = IDC_PORT;
        } else if (!rootProblem.empty()) {
            problem = qm::FormatString(IDS_HTTP_ROOT_UNUSABLE, rootProblem.c_str());
            field = IDC_ROOT;
        }
    }
    // An empty problem clears a message left by an earlier check.
    ShowFieldError(problem);
    if (field != 0) {
        FindWindow(field)->SetFocus();
    }
    return problem.empty();
}

// A reason with a long folder name takes more lines; the sheet grows to show them.
void CProgPropHttpServer::ShowFieldError(const std::string& problem) {
    m_fieldError->SetLabel(wxString::FromUTF8(problem));
    // Wrapped to the page width less the border on both sides.
    m_fieldError->Wrap(GetClientSize().GetWidth() - 2 * kBorder);
    // For a best height of 420 against a current 400, the sheet grows by 20 pixels; it is never
    // shrunk.
    const int missing = GetBestSize().GetHeight() - GetSize().GetHeight();
    if (wxWindow* sheet = wxGetTopLevelParent(this); sheet && missing > 0) {
        sheet->SetSize(sheet->GetSize() + wxSize(0, missing));
        sheet->Layout();
    }
    Layout();
}

bool CProgPropHttpServer::OnKillActive() {
    // A false answer keeps the user on this tab while the port or web root is refused.
    return CheckFields();
}

bool CProgPropHttpServer::OnApply() {
    if (!CheckFields()) {
        return false;
    }
    CProgramKeyWrites writes;
    CRegistry& key = writes.Key();
    const bool enabled = m_enable->GetValue();
    writes.Note(key.WriteDword("HTTPServer", enabled ? 1 : 0));
    writes.Note(key.WriteDword("HttpServerAllowListing", m_allowListing->GetValue() ? 1 : 0));
    int port = 0;
    // A port that does not parse, which is possible while the server is disabled, leaves the
    // stored port unchanged.
    if (ParseHttpServerPort(Edit(IDC_PORT)->GetValue().utf8_string(), port)) {
        writes.Note(key.WriteDword("HttpServerPort", static_cast<DWORD>(port)));
    }
    writes.Note(key.WriteString("HttpServerName", Edit(IDC_SERVER_NAME)->GetValue().utf8_string()));
    writes.Note(key.WriteString("HttpServerRoot", Edit(IDC_ROOT)->GetValue().utf8_string()));
    const std::string typed = Edit(IDC_PASSWORD)->GetValue().utf8_string();
    // An untouched field leaves the stored password alone; a field the user emptied deletes it,
    // and any other text is stored as its hash.
    if (m_passwordEdited) {
        if (typed.empty()) {
            key.DeleteValue("HttpServerPassword");
        } else {
            writes.Note(key.WriteString("HttpServerPassword", HashHttpPassword(typed)));
        }
    }
    DWORD timeout = 0;
    // A missing value leaves timeout at 0, so it also gets the default.
    key.ReadDword("HttpServerTimeout", timeout);
    if (timeout < kShortestTimeout) {
        writes.Note(key.WriteDword("HttpServerTimeout", kDefaultTimeout));
    }
    // What was typed stays on the page until it is saved.
    if (!writes.Finish()) {
        return false;
    }
    if (m_passwordEdited) {
        // The field returns to showing the stored state, and clearing m_passwordEdited stops a
        // later Apply from rewriting the hash.
        m_hasStoredPassword = !typed.empty();
        m_passwordEdited = false;
        Edit(IDC_PASSWORD)->ChangeValue(m_hasStoredPassword ? kStoredPasswordPlaceholder : "");
    }
    ShowHomepage();
    // The callback is optional; it receives the enabled state just written.
    if (m_restartHttpServer) {
        m_restartHttpServer(enabled);
    }
    return CPropertyPage::OnApply();
}
