/*
 * Shows HTML pages in a wxHtmlWindow: the page built from the document's records, or any address
 * typed or followed. Navigate cancels the fetch in flight, fills a shared CHtmlViewFetch and
 * starts FetchThreadProc on a detached thread. The worker writes the result, sets finished and
 * posts UM_PAGEFETCHED. OnPageFetched passes on only the current fetch, and ShowFetched stores its
 * bytes in a CFetchedFiles under a fresh prefix and loads them through the fetched file system.
 * The view keeps its own back and forward list, and the address box's entries go to the registry
 * under the profile key.
 */
#include "shell/gui/qm_html_view.h"

#include "engine/app_services.h"
#include "engine/quillmere_doc.h"
#include "netservices/html_page_builder.h"
#include "platform/ascii_case.h"
#include "platform/dispatch_wait.h"
#include "platform/format_string.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/text_escape.h"
#include "platform/window_messages.h"
#include "shell/gui/fetched_file_system.h"
#include "shell/gui/html_image_tag.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/shell_ids.h"
#include "shell/html_page_fetch.h"
#include "shell/page_address.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/log.h>

namespace {

// Every page the program lays out, on the screen or on paper, sizes its pictures as a browser
// does. The module fills each parser after wx's image module, so that its IMG handler replaces
// wx's (MAP and AREA stay wx's); it lives beside the view so that linking the view links it.
class CHtmlImageTagsModule : public wxHtmlTagsModule {
public:
    CHtmlImageTagsModule() { AddDependency("wxHTML_ModuleImage"); }
    void FillHandlersTable(wxHtmlWinParser* parser) override {
        parser->AddTagHandler(new CHtmlImageTagHandler);
    }

private:
    wxDECLARE_DYNAMIC_CLASS(CHtmlImageTagsModule);
};

// Lets wx's module system find and create the module at start-up without an explicit registration
// call.
wxIMPLEMENT_DYNAMIC_CLASS(CHtmlImageTagsModule, wxHtmlTagsModule);

constexpr char kManualIndex[] = "HttpRoot/manual/qlm.htm";
constexpr char kStartAddressValue[] = "WWWAddress";
constexpr char kPageFileName[] = "page";
// A page or picture from a server; the largest the view takes is the budget of the whole page.
constexpr qm::TransferLimits kPageLimits{std::chrono::seconds(10), std::chrono::seconds(15),
                                         std::chrono::seconds(60), 16 * qm::kMiB};

// Registry value names URL0, URL1 and so on, one per history slot; slot 0 is the address box's top
// entry, the newest.
std::string HistoryValueName(int index) {
    return qm::FormatString("URL%d", index);
}

// Used only when the constructor gets no box: returns the first combo box among the address
// toolbar's children, or null when there is no frame, no toolbar or no combo box.
wxComboBox* MainFrameAddressBox() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !frame->GetAddressToolBar()) {
        return nullptr;
    }
    for (wxWindow* child : frame->GetAddressToolBar()->GetChildren()) {
        if (auto* box = dynamic_cast<wxComboBox*>(child)) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

// One navigation's fetch, owned by its worker and by the view until a newer one replaces it: the
// worker reads and writes only this, so a fetch the view let go touches nothing of the view.
struct CHtmlViewFetch {
    // As typed or followed, with its "#" part.
    std::string address;
    // The part after "#", scrolled to once the page is shown; empty when the address has none.
    std::string fragment;
    PageFetchRequest request;
    // The message window's handle, copied in so that the worker can post without reading anything
    // of the view.
    HWND window = nullptr;
    // Set from the GUI thread and read by FetchHtmlPage on the worker, hence atomic.
    std::atomic<bool> cancel = false;
    // Set by the worker once result is written.
    qm::Event finished{true, false};
    FetchedPage result;
};

namespace {

// Takes its own shared reference, so the fetch stays alive even after the view has dropped it or
// been destroyed.
void FetchThreadProc(std::shared_ptr<CHtmlViewFetch> fetch) {
    fetch->result = FetchHtmlPage(fetch->request, fetch->cancel);
    const HWND window = fetch->window;
    // Set before posting, so that when OnPageFetched handles the message, its IsSet check passes
    // and the result is complete.
    fetch->finished.Set();
    qm::PostMessage(window, UM_PAGEFETCHED);
}

} // namespace

CQMHtmlView::CQMHtmlView(wxWindow* parent, int id, CQuillmereDoc& doc, wxComboBox* address)
    : wxHtmlWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHW_DEFAULT_STYLE), m_doc(doc),
      m_address(address ? address : MainFrameAddressBox()) {
    // Installs the file system that holds the fetched bytes, so the base window can open the
    // prefixed names ShowFetched loads.
    CFetchedFileSystem::Install();
    Bind(wxEVT_SHOW, &CQMHtmlView::OnShow, this);
    // The worker's UM_PAGEFETCHED arrives here as a user message event; stale ones are filtered in
    // OnPageFetched.
    Bind(
        qm::gui::qmEVT_USER_MESSAGE, [this](qm::gui::MessageEvent&) { OnPageFetched(0, 0); },
        static_cast<int>(UM_PAGEFETCHED));
    for (UINT command : {ID_HTML_REFRESH, ID_HTML_HOME, ID_HTML_NEXT, ID_HTML_PREVIOUS,
                         ID_HTML_STOP, ID_HTML_OPEN, ID_EDIT_SELECT_ALL, ID_EDIT_COPY,
                         ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
        // Every command gets both its handler and its enabling check.
        Bind(wxEVT_MENU, &CQMHtmlView::OnCommand, this, static_cast<int>(command));
        Bind(wxEVT_UPDATE_UI, &CQMHtmlView::OnUpdateCommand, this, static_cast<int>(command));
    }
    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_F5, MenuIdOf(ID_HTML_REFRESH)},
        {wxACCEL_NORMAL, WXK_ESCAPE, MenuIdOf(ID_HTML_STOP)},
        {wxACCEL_CTRL, 'A', MenuIdOf(ID_EDIT_SELECT_ALL)},
        {wxACCEL_CTRL, 'C', MenuIdOf(ID_EDIT_COPY)},
    };
    // The count must match the entries in keys; adding a key means raising it.
    SetAcceleratorTable(wxAcceleratorTable(4, keys));
    m_doc.AddView(this);
}

// Closing cancels the fetch in flight and gives the cancelled workers a moment to end, so that
// none is still running when the program ends; one held by a file system that stopped answering
// is let go.
CQMHtmlView::~CQMHtmlView() {
    SaveHistory();
    m_doc.RemoveView(this);
    m_messages.Release();
    CancelFetch();
    // One deadline for all the workers: the whole wait is at most kCloseWaitMs, not that much per
    // fetch.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
    for (const std::shared_ptr<CHtmlViewFetch>& fetch : m_cancelled) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // The first fetch that does not finish in the time left ends the wait; any still running
        // go on detached, each holding its own fetch.
        if (left.count() <= 0 || !fetch->finished.Wait(left)) {
            break;
        }
    }
}

// The manual's index under the application folder; used as the start address when the registry
// names none.
std::string CQMHtmlView::GetBuiltInAddress() {
    return CAppServices::GetAppDir() + kManualIndex;
}

void CQMHtmlView::OnInitialUpdate() {
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    std::vector<std::string> stored;
    // Reads until the first empty value or kHistorySize entries, whichever comes first.
    for (int i = 0; i < kHistorySize; ++i) {
        std::string address = key.ReadString(HistoryValueName(i));
        if (address.empty()) {
            break;
        }
        stored.push_back(std::move(address));
    }
    // Added oldest first because each add goes to the top: stored [a, b] with a newest gives the
    // box [a, b] again.
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        AddUrlToHistory(*it);
    }
    // Hidden or busy: the page is built later, when OnShow or PostRefresh triggers a refresh.
    if (IsShownOnScreen() && !IsBusy()) {
        OnRefresh();
    }
    // The current and then the start address go on top, so the start address ends first and
    // selected: [s, c, a, b]. An empty address is ignored.
    AddUrlToHistory(CurrentAddress());
    std::string start = key.ReadString(kStartAddressValue);
    AddUrlToHistory(start.empty() ? GetBuiltInAddress() : start);
}

void CQMHtmlView::SaveHistory() const {
    if (!m_address) {
        return;
    }
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    // Writes box entries by position up to kHistorySize; empty entries are not written.
    for (int i = 0; i<kHistorySize&& static_cast<int>(m_address->GetCount())> i; ++i) {
        const std::string address = m_address->GetString(i).utf8_string();
        if (!address.empty()) {
            key.WriteSubKeyString(HistoryValueName(i), address);
        }
    }
}

void CQMHtmlView::AddUrlToHistory(const std::string& address) {
    if (!m_address || address.empty()) {
        return;
    }
    // Walks from the end, so deleting an entry does not shift the entries still to be checked.
    // Adding "B" to [A, b, c] deletes b, then inserts, giving [B, A, c].
    for (int i = static_cast<int>(m_address->GetCount()) - 1; i >= 0; --i) {
        if (qm::EqualsNoCase(m_address->GetString(i).utf8_string(), address)) {
            m_address->Delete(i);
        }
    }
    m_address->Insert(wxString::FromUTF8(address), 0);
    m_address->SetSelection(0);
}

// Leaving the tab cancels the fetch in flight; coming back shows the page anew.
void CQMHtmlView::OnActivateView(bool activate) {
    if (!activate) {
        OnStop();
        return;
    }
    OnRefresh();
    SetFocus();
}

void CQMHtmlView::OnShow(wxShowEvent& event) {
    // Skipped so the base window handles the show event too.
    event.Skip();
    OnActivateView(event.IsShown());
}

void CQMHtmlView::OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject*) {
    // Any change except a removed image rebuilds the page, but only while the page is visible and
    // no fetch is running.
    if (hint != HINT_IMAGEREMOVED && IsShownOnScreen() && !IsBusy()) {
        PostRefresh();
    }
}

// However many pictures arrive meanwhile, the page is built once after them; a navigation the
// user started meanwhile is not replaced by it.
void CQMHtmlView::PostRefresh() {
    // One pending call covers the whole burst.
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    CallAfter([this] {
        m_refreshPending = false;
        // Checked again when the call runs, since a navigation may have started after it was
        // posted.
        if (!IsBusy()) {
            OnRefresh();
        }
    });
}

// Never refuses; it only puts the address into the address box.
bool CQMHtmlView::OnBeforeNavigate2(const wxString& url) const {
    if (m_address) {
        m_address->SetValue(url);
    }
    return true;
}

wxHtmlOpeningStatus CQMHtmlView::OnOpeningURL(wxHtmlURLType, const wxString& url, wxString*) const {
    // Only names the fetched file system holds are opened. Anything else the base window asks for
    // is blocked, so every page and picture arrives through Navigate's fetch.
    return CFetchedFileSystem::Holds(url) ? wxHTML_OPEN : wxHTML_BLOCK;
}

// Called for links followed in the page. A reference that is only "#x" scrolls within the page
// already shown. Anything else is resolved against m_location, and a target on another page goes
// through Navigate.
bool CQMHtmlView::LoadPage(const wxString& location) {
    const std::string reference = location.utf8_string();
    const PageAddress target = reference.starts_with("#")
                                   ? PageAddress{m_location, reference.substr(1)}
                                   : ResolvePageReference(m_location, reference);
    if (target.location.empty()) {
        SetStatus(qm::FormatString(IDS_CANNOT_OPEN_ADDRESS, reference.c_str()));
        return false;
    }
    if (target.location == m_location && !target.fragment.empty()) {
        return ScrollToAnchor(wxString::FromUTF8(target.fragment));
    }
    // The fragment is put back so that Navigate's parse splits it off again and ShowFetched
    // scrolls to it after loading.
    Navigate(target.fragment.empty() ? target.location : target.location + "#" + target.fragment);
    return true;
}

bool CQMHtmlView::SetPage(const wxString& source) {
    // Kept so that the print commands are enabled only once some page has been set.
    m_source = source;
    return wxHtmlWindow::SetPage(source);
}

std::string CQMHtmlView::GetPagePath() const {
    return m_doc.Records().Read([&](const CCameraRecordSet& records) {
        return records.m_captureSettings.m_imageDir + records.m_htmlSettings.m_pageName;
    });
}

std::string CQMHtmlView::BuildDocumentPage() {
    std::string templateFile;
    // Read through the records' reader, the same way GetPagePath reads its parts.
    m_doc.Records().Read([&](const CCameraRecordSet& records) {
        templateFile = records.m_htmlSettings.m_templateFile;
    });
    const std::string page = GetPagePath();
    CAppServices::CreateFolderPath(page, true);
    CHtmlPageBuilder builder(&m_doc);
    // A nonzero result is a string table id; the error is shown and an empty path returned, which
    // callers treat as no page.
    const UINT error = builder.BuildPage(templateFile, page);
    if (error != 0) {
        ShowError(qm::LoadString(error));
        return {};
    }
    return page;
}

// The previous page stays shown; with none yet, a page that says what went wrong.
void CQMHtmlView::ShowError(const std::string& text) {
    SetStatus(text);
    // Only acts when nothing has been shown yet and no fetch is running: an older built page still
    // on disk is shown, otherwise a page made of the escaped message.
    if (m_location.empty() && !IsBusy()) {
        std::error_code ignored;
        if (std::filesystem::exists(GetPagePath(), ignored)) {
            Navigate(GetPagePath());
        } else {
            m_files.reset();
            SetPage(wxString::FromUTF8("<html><body><p>" + qm::EscapeMarkup(text) +
                                       "</p></body></html>"));
        }
    }
}

void CQMHtmlView::SetStatus(const std::string& text) {
    m_statusText = text;
    if (CMainFrame* frame = CMainFrame::Get()) {
        frame->SetStatusText(text);
    }
}

std::string CQMHtmlView::CurrentAddress() const {
    // While a fetch is pending, its address; otherwise the page last shown.
    return m_fetch ? m_fetch->address : m_location;
}

// Reloading keeps the reader's place on the page.
void CQMHtmlView::OnRefresh() {
    // Taken before the page is built, since a failed build may already navigate through ShowError.
    const std::string location = m_location;
    const std::string page = BuildDocumentPage();
    if (location.empty()) {
        if (!page.empty()) {
            Navigate(page);
        }
        return;
    }
    // The build failed and the shown page is the built page itself: the copy already shown stays,
    // rather than loading the file again.
    if (page.empty() && location == ParsePageAddress(GetPagePath()).location) {
        return;
    }
    // Any other page, including one from a server, is fetched again, and the scroll position is
    // kept.
    Navigate(location, Move::kReload);
}

void CQMHtmlView::OnHome() {
    const std::string page = BuildDocumentPage();
    if (!page.empty()) {
        Navigate(page);
    }
}

void CQMHtmlView::OnOpenUrl() {
    if (!m_address) {
        return;
    }
    const std::string address = m_address->GetValue().utf8_string();
    if (address.empty()) {
        return;
    }
    AddUrlToHistory(address);
    Navigate(address);
}

void CQMHtmlView::OnNext() {
    if (m_historyPosition + 1 < static_cast<int>(m_history.size())) {
        // Move::kHistory makes ShowFetched set the position only when the page arrives, so a
        // failed fetch leaves the position where it was.
        Navigate(m_history[m_historyPosition + 1], Move::kHistory, m_historyPosition + 1);
    }
}

void CQMHtmlView::OnPrevious() {
    if (m_historyPosition > 0) {
        Navigate(m_history[m_historyPosition - 1], Move::kHistory, m_historyPosition - 1);
    }
}

void CQMHtmlView::OnStop() {
    if (IsBusy()) {
        CancelFetch();
        SetStatus("");
    }
}

void CQMHtmlView::CancelFetch() {
    // Drops the workers that have already finished, so the list holds only those still running.
    std::erase_if(m_cancelled, [](const std::shared_ptr<CHtmlViewFetch>& fetch) {
        return fetch->finished.IsSet();
    });
    if (m_fetch) {
        // The flag is set before the fetch is moved to m_cancelled; its later message finds
        // m_fetch empty or holding a newer fetch, and is ignored.
        m_fetch->cancel = true;
        m_cancelled.push_back(std::move(m_fetch));
    }
}

// The page is fetched on a worker; the one shown stays until the newest navigation's arrives.
// Navigation errors are the browser's: the status text names the address it could not open.
void CQMHtmlView::Navigate(const std::string& address, Move move, int historyIndex) {
    // Cancelled first, so that even an address that cannot be opened stops the previous fetch.
    CancelFetch();
    const PageAddress target = ParsePageAddress(address);
    if (target.location.empty()) {
        SetStatus(qm::FormatString(IDS_CANNOT_OPEN_ADDRESS, address.c_str()));
        return;
    }
    OnBeforeNavigate2(wxString::FromUTF8(address));
    auto fetch = std::make_shared<CHtmlViewFetch>();
    fetch->address = address;
    fetch->fragment = target.fragment;
    fetch->request.location = target.location;
    // A fresh prefix keeps each navigation's files apart from older ones.
    fetch->request.namePrefix = CFetchedFiles::NewPrefix();
    fetch->request.limits = kPageLimits;
    // The whole page and its pictures may take four items' worth: with 16 MiB per item, 64 MiB.
    fetch->request.maxTotalBytes = 4 * kPageLimits.maxBytes;
    fetch->window = m_messages.GetSafeHwnd();
    m_fetch = fetch;
    m_fetchMove = move;
    m_fetchHistoryIndex = historyIndex;
    SetStatus(qm::FormatString(IDS_HTML_LOADING, address.c_str()));
    // Detached; the shared pointer, held here and by m_fetch, keeps the fetch alive.
    std::thread(FetchThreadProc, std::move(fetch)).detach();
}

// A fetch the view has let go of (a newer navigation, Stop) reports here too and is ignored.
LRESULT CQMHtmlView::OnPageFetched(WPARAM, LPARAM) {
    // A cancelled fetch's message can arrive while a newer one runs or none does; both cases are
    // ignored.
    if (!m_fetch || !m_fetch->finished.IsSet()) {
        return 0;
    }
    // Clearing m_fetch makes CurrentAddress fall back to m_location.
    const std::shared_ptr<CHtmlViewFetch> fetch = std::move(m_fetch);
    // On failure the previous page stays shown and the history is unchanged.
    if (!fetch->result.received) {
        SetStatus(qm::FormatString(IDS_CANNOT_OPEN_ADDRESS, fetch->address.c_str()));
        return 0;
    }
    ShowFetched(*fetch);
    return 0;
}

void CQMHtmlView::ShowFetched(CHtmlViewFetch& fetch) {
    FetchedPage& fetched = fetch.result;
    auto files = std::make_shared<CFetchedFiles>(fetch.request.namePrefix);
    // Pictures are stored under their index ("0", "1", …), and the page under kPageFileName.
    for (size_t i = 0; i < fetched.pictures.size(); ++i) {
        FetchedFile& picture = fetched.pictures[i];
        files->Add(std::to_string(i), std::move(picture.bytes),
                   FetchedMimeType(picture.contentType, picture.address));
    }
    files->Add(kPageFileName, std::move(fetched.page.bytes),
               FetchedMimeType(fetched.page.contentType, fetched.page.address));
    int x = 0;
    int y = 0;
    // The view start is taken before loading so that a reload can return to it.
    GetViewStart(&x, &y);
    {
        wxLogNull quiet;
        // wx's log messages are silenced while the page loads.
        wxHtmlWindow::LoadPage(wxString::FromUTF8(files->GetPrefix() + kPageFileName));
    }
    // The view keeps its own history of addresses; the base's would name the fetched copies.
    HistoryClear();
    m_files = std::move(files);
    // The address the fetch reports for the page; later relative links resolve against it.
    m_location = fetched.page.address;
    if (!fetch.fragment.empty()) {
        ScrollToAnchor(wxString::FromUTF8(fetch.fragment));
    } else if (m_fetchMove == Move::kReload) {
        Scroll(x, y);
    }
    // A history move only sets the position. A new page, or the first one, cuts off the forward
    // entries and appends, unless it equals the current entry: [a, b, c] at 0 plus d gives [a, d]
    // at 1. A reload leaves the history alone.
    if (m_fetchMove == Move::kHistory) {
        m_historyPosition = m_fetchHistoryIndex;
    } else if (m_fetchMove == Move::kNew || m_history.empty()) {
        if (m_historyPosition < 0 || m_history[m_historyPosition] != fetch.address) {
            m_history.resize(m_historyPosition + 1);
            m_history.push_back(fetch.address);
            m_historyPosition = static_cast<int>(m_history.size()) - 1;
        }
    }
    SetStatus("");
}

// The frame routes commands by their number; the view's own keys carry the alias.
bool CQMHtmlView::TryBefore(wxEvent& event) {
    TakeCommandAlias(event);
    return wxHtmlWindow::TryBefore(event);
}

void CQMHtmlView::OnCommand(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == static_cast<int>(ID_HTML_REFRESH)) {
        OnRefresh();
    } else if (id == static_cast<int>(ID_HTML_HOME)) {
        OnHome();
    } else if (id == static_cast<int>(ID_HTML_NEXT)) {
        OnNext();
    } else if (id == static_cast<int>(ID_HTML_PREVIOUS)) {
        OnPrevious();
    } else if (id == static_cast<int>(ID_HTML_OPEN)) {
        OnOpenUrl();
    } else if (id == static_cast<int>(ID_EDIT_SELECT_ALL)) {
        SelectAll();
    } else if (id == static_cast<int>(ID_HTML_STOP)) {
        OnStop();
    } else if (id == static_cast<int>(ID_EDIT_SELECT_ALL)) {
        SelectAll();
    } else if (id == static_cast<int>(ID_EDIT_COPY)) {
        CopySelection();
    } else if (id == static_cast<int>(ID_FILE_PRINT) ||
               id == static_cast<int>(ID_FILE_PRINT_DIRECT)) {
        // The flag is true only for ID_FILE_PRINT, and false for ID_FILE_PRINT_DIRECT.
        OnFilePrint(id == static_cast<int>(ID_FILE_PRINT));
    } else if (id == static_cast<int>(ID_FILE_PRINT_PREVIEW)) {
        OnFilePrintPreview();
    }
}

void CQMHtmlView::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    // Stop only while a fetch is running, Next and Previous by the history position, and printing
    // once a page source is set; every other command stays enabled.
    if (id == static_cast<int>(ID_HTML_STOP)) {
        event.Enable(IsBusy());
    } else if (id == static_cast<int>(ID_HTML_NEXT)) {
        event.Enable(m_historyPosition + 1 < static_cast<int>(m_history.size()));
    } else if (id == static_cast<int>(ID_HTML_PREVIOUS)) {
        event.Enable(m_historyPosition > 0);
    } else if (id == static_cast<int>(ID_FILE_PRINT) ||
               id == static_cast<int>(ID_FILE_PRINT_DIRECT) ||
               id == static_cast<int>(ID_FILE_PRINT_PREVIEW)) {
        event.Enable(!m_source.empty());
    } else {
        event.Enable(true);
    }
}
