/*
 * Starts the viewer: installs the string table, libcurl, the message and login services and the
 * frame transfer factory. It then makes a document manager with one template and at most one open
 * document, and shows a new main frame with the file named on the command line or the most recent
 * one. OnExit undoes these steps and saves the recent-file list to the profile first.
 * LoadRecentFiles and SaveRecentFiles keep that list under the entries File1 to File followed by
 * kRecentFiles, with File1 the newest.
 */
#include "viewer/gui/orlendis_app.h"

#include "platform/document_type.h"
#include "platform/gui/string_text.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "platform/toolkit_gl_probe.h"
#include "platform/user_services.h"
#include "viewer/gui/main_frame.h"
#include "viewer/gui/orlendis_doc.h"
#include "viewer/gui/orlendis_view.h"
#include "viewer/http_frame_transfer.h"
#include "viewer/viewer_ids.h"
#include "viewer/viewer_strings.h"

#include <curl/curl.h>
#include <wx/docview.h>
#include <wx/msgdlg.h>

namespace {

constexpr char kRecentFileSection[] = "Recent File List";

// The template's texts: window title, new-file name, file-type name, filter, extension, type id,
// type name.
struct TemplateText {
    // Parts missing from the resource text stay empty.
    wxString parts[7];
};

TemplateText DocumentTemplateText() {
    TemplateText text;
    // An escape character of 0 keeps backslashes in each part as they are.
    wxArrayString parts = wxSplit(qm::gui::LoadText(IDR_MAINFRAME), '\n', 0);
    for (size_t i = 0; i < 7 && i < parts.size(); ++i) {
        text.parts[i] = parts[i];
    }
    return text;
}

// The framework's list, kept to the program's four entries.
class COrlendisDocManager : public wxDocManager {
public:
    // The base constructor is told not to initialize, because its virtual calls would not reach
    // OnCreateFileHistory; calling Initialize after construction uses the override.
    COrlendisDocManager() : wxDocManager(0, false) { Initialize(); }
    wxFileHistory* OnCreateFileHistory() override {
        return new wxFileHistory(COrlendisApp::kRecentFiles);
    }
};

std::string RecentFileEntry(int index) {
    return "File" + std::to_string(index);
}

} // namespace

COrlendisApp::COrlendisApp() = default;

COrlendisApp::~COrlendisApp() = default;

bool COrlendisApp::OnInit() {
    qm::EndToolkitGlProbeSkip();
    return InitInstance();
}

bool COrlendisApp::InitInstance() {
    qm::SetStringTableText(qm::kViewerStringTable);
    SetAppName("Orlendis");
    // Must succeed before any transfer. On failure an error is shown and OnInit's false ends the
    // program.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        wxMessageBox(qm::gui::LoadText(IDS_SOCKETS_INIT_FAILED),
                     qm::gui::LoadText(AFX_IDS_APP_TITLE), wxOK | wxICON_ERROR);
        return false;
    }
    m_socketsStarted = true;
    m_dispatch = std::make_unique<qm::gui::WxDispatch>();
    m_loginQuestion = std::make_unique<qm::gui::LoginQuestionService>();
    qm::InstallUserServices({[](const std::string& text, UINT style) {
                                 // Only the low four bits choose the buttons; any other value gets
                                 // OK alone.
                                 long buttons =
                                     (style & 0x0F) == qm::MB_YESNO         ? wxYES_NO
                                     : (style & 0x0F) == qm::MB_YESNOCANCEL ? wxYES_NO | wxCANCEL
                                     : (style & 0x0F) == qm::MB_OKCANCEL    ? wxOK | wxCANCEL
                                                                            : wxOK;
                                 int answer =
                                     wxMessageBox(wxString::FromUTF8(text),
                                                  qm::gui::LoadText(AFX_IDS_APP_TITLE), buttons);
                                 // Any other answer reads as IDOK.
                                 return answer == wxYES      ? qm::IDYES
                                        : answer == wxNO     ? qm::IDNO
                                        : answer == wxCANCEL ? qm::IDCANCEL
                                                             : qm::IDOK;
                             },
                             m_loginQuestion->AskFunction()});
    // Every view makes its transfers through this factory.
    COrlendisView::SetTransferFactory([] { return std::make_unique<qm::HttpFrameTransfer>(); });
    qm::SetProfileKey(m_programKey);

    m_docManager = new COrlendisDocManager;
    // One document per process; New starts another process instead.
    m_docManager->SetMaxDocsOpen(1);
    TemplateText text = DocumentTemplateText();
    // Built from the split text: e.g. the extension ".olv" gives the filter "*.olv", and Mid(1)
    // drops the dot to give the default extension "olv".
    new wxDocTemplate(m_docManager, text.parts[3], "*" + text.parts[4], wxEmptyString,
                      text.parts[4].Mid(1), text.parts[5], text.parts[6], wxCLASSINFO(COrlendisDoc),
                      wxCLASSINFO(COrlendisView));
    qm::RegisterDocumentType({qm::kViewerMimeType, qm::kViewerMimePackage,
                              text.parts[6].utf8_string(), text.parts[4].utf8_string()});
    LoadRecentFiles();

    std::string file = FileToOpen();
    // The New argument only shifts the window; it is not a file, so it is cleared below.
    auto* frame = new CMainFrame(m_docManager, file == kNewWindowArgument);
    SetTopWindow(frame);
    if (file == kNewWindowArgument) {
        file.clear();
    }
    wxDocument* doc = file.empty()
                          ? nullptr
                          : m_docManager->CreateDocument(wxString::FromUTF8(file), wxDOC_SILENT);
    if (!doc) {
        doc = m_docManager->CreateNewDocument();
    }
    if (!doc) {
        // Without any document the frame is not shown, and start-up fails.
        frame->Destroy();
        return false;
    }
    frame->Show();
    frame->DragAcceptFiles(true);
    return true;
}

int COrlendisApp::OnExit() {
    if (m_docManager) {
        // Saved before the manager, which owns the history, is deleted.
        SaveRecentFiles();
        delete m_docManager;
        m_docManager = nullptr;
    }
    // Removed before the login question is destroyed, since the installed ask function comes from
    // it.
    qm::InstallUserServices({});
    m_loginQuestion.reset();
    m_dispatch.reset();
    // Cleanup only follows a successful init.
    if (m_socketsStarted) {
        curl_global_cleanup();
    }
    return wxApp::OnExit();
}

std::string COrlendisApp::FileToOpen() const {
    if (argc > 1) {
        return argv[1].utf8_string();
    }
    return qm::GetProfileString(kRecentFileSection, RecentFileEntry(1));
}

void COrlendisApp::LoadRecentFiles() {
    wxFileHistory* history = m_docManager->GetFileHistory();
    // Oldest first, since each addition goes to the front; File1 is added last and ends as the
    // first entry.
    for (int i = kRecentFiles; i >= 1; --i) {
        std::string file = qm::GetProfileString(kRecentFileSection, RecentFileEntry(i));
        if (!file.empty()) {
            history->AddFileToHistory(wxString::FromUTF8(file));
        }
    }
}

void COrlendisApp::SaveRecentFiles() {
    wxFileHistory* history = m_docManager->GetFileHistory();
    for (int i = 1; i <= kRecentFiles; ++i) {
        size_t index = static_cast<size_t>(i - 1);
        if (index < history->GetCount()) {
            qm::WriteProfileString(kRecentFileSection, RecentFileEntry(i),
                                   history->GetHistoryFile(index).utf8_string());
        } else {
            // Entries past the current list are deleted, so an earlier, longer list leaves no
            // stale entries behind.
            qm::DeleteProfileEntry(kRecentFileSection, RecentFileEntry(i));
        }
    }
}
