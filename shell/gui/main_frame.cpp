#include "shell/gui/main_frame.h"

#include "engine/app_services.h"
#include "engine/capture_control.h"
#include "engine/status_text.h"
#include "netservices/ftp_uploader.h"
#include "netservices/update_check.h"
#include "platform/gui/string_text.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/command_state_windows.h"
#include "shell/gui/frame_combo_box.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/notice_service.h"
#include "shell/gui/password_dlg.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/recent_file_history.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/tray_icon_window.h"
#include "shell/startup_cameras.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>

namespace {

CMainFrame* g_mainFrame = nullptr;
// What a later start asks from the hand-over thread: never the frame object itself, which the
// GUI thread may be destroying.
std::atomic<HWND> g_awayFrame{nullptr};

constexpr int kAddressComboId = 1108;
constexpr int kAddressComboWidth = 250;
constexpr DWORD kDefaultCheckDelay = 10;
constexpr int kStatusPanes = 5;
constexpr int kUploadPane = 1;

// A stored frame rectangle is used only when it is whole and of a size a screen can show.
bool IsUsablePosition(const RECT& rect) {
    constexpr LONG kLimit = 100000;
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    return width > 0 && height > 0 && width < kLimit && height < kLimit && rect.left > -kLimit &&
           rect.left < kLimit && rect.top > -kLimit && rect.top < kLimit;
}

// A window's place as the camera list keeps it: length, flags, show state, minimised and
// maximised positions and the normal rectangle, each a 32-bit little-endian number.
constexpr size_t kWindowPlacementSize = 44;

// The window within the window manager's borders. It keeps its size when the real borders
// arrive, which the frame's outer size does not.
wxSize InnerSize(const wxTopLevelWindow& frame) {
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(GTK_WINDOW(frame.GetHandle()), &width, &height);
    return {width, height};
}

std::array<BYTE, kWindowPlacementSize> WindowPlacement(const wxWindow& window) {
    const wxRect rect = window.GetRect();
    const std::int32_t fields[11] = {static_cast<std::int32_t>(kWindowPlacementSize),
                                     0,
                                     1,
                                     -1,
                                     -1,
                                     -1,
                                     -1,
                                     rect.x,
                                     rect.y,
                                     rect.x + rect.width,
                                     rect.y + rect.height};
    std::array<BYTE, kWindowPlacementSize> bytes{};
    for (size_t i = 0; i < 11; ++i) {
        const auto value = static_cast<std::uint32_t>(fields[i]);
        for (size_t b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = static_cast<BYTE>(value >> (8 * b));
        }
    }
    return bytes;
}

const wxWindow* CameraWindowOf(const CQuillmereDoc* doc) {
    CQuillmereDocument* document = CQuillmereDocument::FromCamera(doc);
    wxView* view = document ? document->GetFirstView() : nullptr;
    return view ? view->GetFrame() : nullptr;
}

// Every changed camera is asked before any closes, so that a cancel leaves all of them open: the
// class library's close of all documents asks one by one and has closed those before by then.
// "No" clears a camera's changed mark; a later cancel keeps the camera open, so the mark comes
// back, or the next close would drop its changes unasked (one saved on "Yes" is asked again).
bool AskToSaveEveryCamera(wxDocManager& manager) {
    std::vector<wxDocument*> answered;
    for (wxDocument* document : manager.GetDocumentsVector()) {
        const bool changed = document->IsModified();
        if (!document->OnSaveModified()) {
            for (wxDocument* earlier : answered) {
                earlier->Modify(true);
            }
            return false;
        }
        if (changed && !document->IsModified()) {
            answered.push_back(document);
        }
    }
    return true;
}

void AddTool(wxAuiToolBar* bar, int id, const wxBitmap& picture, UINT menuText) {
    const wxString tip = wxString::FromUTF8(ToolTipOf(menuText));
    bar->AddTool(id, tip, picture, tip);
}

void AddTool(wxAuiToolBar* bar, int id, const wxArtID& art, UINT menuText) {
    AddTool(bar, id, wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16)), menuText);
}

} // namespace

wxBEGIN_EVENT_TABLE(CMainFrame, wxDocMDIParentFrame)
    EVT_USER_MESSAGE(UM_TRAYNOTIFY, CMainFrame::OnTrayNotify)
    EVT_USER_MESSAGE(UM_RESTORE, CMainFrame::OnRestoreMessage)
    EVT_USER_MESSAGE(WM_COMMAND, CMainFrame::OnCommandMessage)
    EVT_USER_MESSAGE(UM_UPLOADSTATUS, CMainFrame::ShowUploadStatus)
    EVT_USER_MESSAGE(UM_SETSTATUSTEXT, CMainFrame::OnSetStatusText)
    EVT_SIZE(CMainFrame::OnSize)
    EVT_ICONIZE(CMainFrame::OnIconize)
    EVT_TIMER(kDocumentCheckTimer, CMainFrame::OnTimer)
    EVT_MENU_RANGE(ID_START_STOP_DOCUMENT, ID_START_STOP_DOCUMENT + kSwitchableDocuments - 1,
                   CMainFrame::OnCommandStartStop)
    EVT_MENU(ID_VIEW_TOOLBAR, CMainFrame::OnToggleToolBar)
    EVT_MENU(ID_VIEW_STATUS_BAR, CMainFrame::OnToggleStatusBar)
    EVT_MENU(ID_PROGRAM_SETTINGS, CMainFrame::OnProgramSettings)
    EVT_MENU(ID_CHECK_FOR_UPDATE, CMainFrame::OnCheckForUpdate)
    EVT_UPDATE_UI(ID_CHECK_FOR_UPDATE, CMainFrame::OnUpdateCheckForUpdate)
    EVT_UPDATE_UI(ID_PROGRAM_SETTINGS, CMainFrame::OnUpdateProgramSettings)
    EVT_UPDATE_UI(ID_VIEW_TOOLBAR, CMainFrame::OnUpdateToggleToolBar)
    EVT_UPDATE_UI(ID_VIEW_STATUS_BAR, CMainFrame::OnUpdateToggleStatusBar)
    EVT_MENU(wxID_HELP, CMainFrame::OnHelpFinder)
    EVT_MENU(wxID_ABOUT, CMainFrame::OnAppAbout)
    EVT_MENU(ID_LAST_NOTICES, CMainFrame::OnLastNotices)
    EVT_UPDATE_UI(ID_LAST_NOTICES, CMainFrame::OnUpdateAlwaysAvailable)
    EVT_UPDATE_UI(wxID_HELP, CMainFrame::OnUpdateAlwaysAvailable)
    EVT_UPDATE_UI(wxID_ABOUT, CMainFrame::OnUpdateAlwaysAvailable)
    EVT_UPDATE_UI(wxID_EXIT, CMainFrame::OnUpdateAlwaysAvailable)
    EVT_UPDATE_UI_RANGE(wxID_FILE1, kLastRecentFileId, CMainFrame::OnUpdateAlwaysAvailable)
    EVT_DROP_FILES(CMainFrame::OnDropFiles)
    EVT_UPDATE_UI(ID_TRAY_RESTORE, CMainFrame::OnUpdateRestore)
wxEND_EVENT_TABLE()

CMainFrame::CMainFrame(wxDocManager* manager, std::unique_ptr<CTrayMenuHost> trayIcon)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY,
                          wxString::FromUTF8(CAppServices::GetAppTitle()), wxDefaultPosition,
                          wxSize(900, 650)),
      m_trayHost(trayIcon ? std::move(trayIcon) : MakeDesktopTrayIcon(*this)),
      m_trayIcon(*m_trayHost, CAppServices::GetAppTitle()),
      m_checkTimer(this, kDocumentCheckTimer) {
    g_mainFrame = this;
    SetMenuBar(MakeFrameMenuBar(*manager));
    ApplyStoredPosition();
    m_aui.SetManagedWindow(this);
    CreateBars();
    InstallFrameAccelerators();
    DragAcceptFiles(true);

    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnRestore(); }, ID_TRAY_RESTORE);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnStartAll(); }, ID_START_ALL);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnStopAll(); }, ID_STOP_ALL);

    DWORD delay = kDefaultCheckDelay;
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword("DocumentCheckDelay", delay);
    if (delay == 0 || delay > 24 * 3600) {
        delay = kDefaultCheckDelay;
    }
    m_checkPeriodMs = static_cast<int>(delay) * 1000;
    m_checkTimer.Start(m_checkPeriodMs);

    LoadTaskbarSettings();
    AddTrayIcon();
    // A program password guards the frame from the start: it is shown through OnRestore.
    m_locked = !m_programPassword.empty();
}

CMainFrame::~CMainFrame() {
    m_checkTimer.Stop();
    m_messages.Release();
    m_aui.UnInit();
    if (g_mainFrame == this) {
        g_mainFrame = nullptr;
        g_awayFrame.store(nullptr);
    }
}

CMainFrame* CMainFrame::Get() {
    return g_mainFrame;
}

void CMainFrame::CreateBars() {
    const long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER;
    m_mainToolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    AddTool(m_mainToolBar, wxID_NEW, wxART_NEW, IDS_MENU_NEW);
    AddTool(m_mainToolBar, wxID_OPEN, wxART_FILE_OPEN, IDS_MENU_OPEN);
    AddTool(m_mainToolBar, wxID_SAVE, wxART_FILE_SAVE, IDS_MENU_SAVE);
    AddTool(m_mainToolBar, MenuIdOf(ID_CAMERA_SETTINGS), wxART_REPORT_VIEW,
            IDS_MENU_CAMERA_SETTINGS);
    m_mainToolBar->AddSeparator();
    AddTool(m_mainToolBar, MenuIdOf(ID_EDIT_COPY), wxART_COPY, IDS_MENU_COPY);
    m_mainToolBar->AddSeparator();
    AddTool(m_mainToolBar, MenuIdOf(ID_FILE_PRINT), wxART_PRINT, IDS_MENU_PRINT);
    m_mainToolBar->AddSeparator();
    // The desktop's themes rarely hold a help picture of tool bar size: the program's own.
    wxBitmap about;
    about.CopyFromIcon(MakeTrayIconPicture(kProgramIconId));
    AddTool(m_mainToolBar, wxID_ABOUT, about, IDS_MENU_ABOUT);
    m_mainToolBar->Realize();

    m_addressToolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    AddTool(m_addressToolBar, MenuIdOf(ID_HTML_PREVIOUS), wxART_GO_BACK, IDS_MENU_HTML_PREVIOUS);
    AddTool(m_addressToolBar, MenuIdOf(ID_HTML_NEXT), wxART_GO_FORWARD, IDS_MENU_HTML_NEXT);
    AddTool(m_addressToolBar, MenuIdOf(ID_HTML_REFRESH), wxART_REDO, IDS_MENU_HTML_REFRESH);
    AddTool(m_addressToolBar, MenuIdOf(ID_HTML_STOP), wxART_CROSS_MARK, IDS_MENU_HTML_STOP);
    AddTool(m_addressToolBar, MenuIdOf(ID_HTML_HOME), wxART_GO_HOME, IDS_MENU_HTML_HOME);
    m_addressToolBar->AddSeparator();
    auto* address = new CFrameComboBox(m_addressToolBar, kAddressComboId, kAddressComboWidth);
    wxFont font = m_addressToolBar->GetFont();
    font.SetWeight(wxFONTWEIGHT_LIGHT);
    address->SetFont(font);
    m_addressToolBar->AddControl(address);
    AddTool(m_addressToolBar, MenuIdOf(ID_HTML_OPEN), wxART_FILE_OPEN, IDS_MENU_HTML_OPEN);
    m_addressToolBar->Realize();

    m_timeToolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    AddTool(m_timeToolBar, MenuIdOf(ID_CHART_ZOOM_IN), wxART_PLUS, IDS_MENU_ZOOM_IN);
    AddTool(m_timeToolBar, MenuIdOf(ID_CHART_ZOOM_OUT), wxART_MINUS, IDS_MENU_ZOOM_OUT);
    AddTool(m_timeToolBar, MenuIdOf(ID_CHART_PREVIOUS_PAGE), wxART_GO_BACK, IDS_MENU_PREVIOUS_PAGE);
    AddTool(m_timeToolBar, MenuIdOf(ID_CHART_NEXT_PAGE), wxART_GO_FORWARD, IDS_MENU_NEXT_PAGE);
    m_timeToolBar->Realize();

    for (wxAuiToolBar* bar : {m_mainToolBar, m_addressToolBar, m_timeToolBar}) {
        qm::gui::ShowsCommandStates(*bar);
    }
    m_aui.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("cameras").CenterPane());
    m_aui.AddPane(m_mainToolBar, wxAuiPaneInfo().Name("main").ToolbarPane().Top().Row(0));
    m_aui.AddPane(m_addressToolBar, wxAuiPaneInfo().Name("address").ToolbarPane().Top().Row(0));
    m_aui.AddPane(m_timeToolBar, wxAuiPaneInfo().Name("timechart").ToolbarPane().Top().Row(0));
    DockControlBarLeftOf(m_addressToolBar, m_mainToolBar);
    DockControlBarLeftOf(m_timeToolBar, m_mainToolBar);
    // Until a camera window says which view it shows, neither view's bar is needed.
    m_aui.GetPane(m_addressToolBar).Hide();
    m_aui.GetPane(m_timeToolBar).Hide();

    CreateStatusBar(kStatusPanes);
    m_uploadGauge = new wxGauge(GetStatusBar(), 1, 100);
    m_uploadGauge->Hide();
    SetUploadPaneText(qm::LoadString(IDS_UPLOAD_STATUS));

    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    bool visible = true;
    if (key.ReadBool("ToolBar", visible) && !visible) {
        m_aui.GetPane(m_mainToolBar).Hide();
    }
    visible = true;
    if (key.ReadBool("StatusBar", visible) && !visible) {
        GetStatusBar()->Hide();
    }
    m_aui.Update();
}

void CMainFrame::DockControlBarLeftOf(wxAuiToolBar* bar, wxAuiToolBar* leftOf) {
    const wxAuiPaneInfo& left = m_aui.GetPane(leftOf);
    wxAuiPaneInfo& pane = m_aui.GetPane(bar);
    pane.Direction(left.dock_direction)
        .Layer(left.dock_layer)
        .Row(left.dock_row)
        .Position(left.dock_pos + 1);
    m_aui.Update();
}

void CMainFrame::ApplyStoredPosition() {
    RECT rect{};
    DWORD size = sizeof rect;
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    if (key.ReadBinary("Position", &rect, size) && size == sizeof rect && IsUsablePosition(rect)) {
        SetSize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    m_guessedBorders = GetSize() - InnerSize(*this);
}

void CMainFrame::SaveBarsAndPosition() {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    key.WriteBool("ToolBar", m_aui.GetPane(m_mainToolBar).IsShown() ? 1 : 0);
    key.WriteBool("StatusBar", GetStatusBar() && GetStatusBar()->IsShown() ? 1 : 0);
    if (!IsIconized() && !IsMaximized()) {
        // Measured as it was set: the window within the borders plus the borders the toolkit
        // will guess again. The outer size would grow by the guess's error at every start.
        const wxPoint corner = GetPosition();
        const wxSize size = InnerSize(*this) + m_guessedBorders;
        const RECT rect{corner.x, corner.y, corner.x + size.x, corner.y + size.y};
        key.WriteBinary("Position", &rect, sizeof rect);
    }
}

void CMainFrame::SetUploadPaneText(const std::string& text) {
    // The pane is as wide as "Upload status" at least, and as wide as its text: a failure's
    // reason is read in full.
    const wxString shown = wxString::FromUTF8(text);
    wxStatusBar* bar = GetStatusBar();
    const int width = std::max(bar->GetTextExtent(qm::gui::LoadText(IDS_UPLOAD_STATUS)).x,
                               bar->GetTextExtent(shown).x) +
                      8;
    const int widths[kStatusPanes] = {-1, width, 40, 40, 40};
    bar->SetStatusWidths(kStatusPanes, widths);
    wxFrame::SetStatusText(shown, kUploadPane);
    PlaceUploadGauge();
}

void CMainFrame::PlaceUploadGauge() {
    wxRect pane;
    if (m_uploadGauge && GetStatusBar()->GetFieldRect(kUploadPane, pane)) {
        m_uploadGauge->SetSize(pane);
    }
}

void CMainFrame::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (GetStatusBar()) {
        CallAfter([this] { PlaceUploadGauge(); });
    }
}

void CMainFrame::OnIconize(wxIconizeEvent& event) {
    event.Skip();
    if (event.IsIconized()) {
        // A minimised frame leaves the task bar: the tray icon, or a later start, brings it
        // back, and only with the program password.
        Show(false);
    }
}

// The class library's own close handler would close the cameras before they are recorded.
bool CMainFrame::TryBefore(wxEvent& event) {
    if (event.GetEventType() == wxEVT_CLOSE_WINDOW) {
        OnCloseWindow(static_cast<wxCloseEvent&>(event));
        return true;
    }
    TakeCommandAlias(event);
    return wxDocMDIParentFrame::TryBefore(event);
}

// Of a bar, only its buttons are commands. The bar itself (asked under its own id) and a
// control on it (the address box) are not: nobody answers for them, and greying them would take
// the box's typing and list away, the bar's whole row with it.
bool CMainFrame::IsToolBarCommand(const wxAuiToolBar& bar, int id) {
    wxAuiToolBarItem* item = bar.FindTool(id);
    return item && !item->GetWindow();
}

bool CMainFrame::TryAfter(wxEvent& event) {
    if (wxDocMDIParentFrame::TryAfter(event)) {
        return true;
    }
    if (event.GetEventType() != wxEVT_UPDATE_UI) {
        return false;
    }
    // Only the frame's own bars: popup menus and pane buttons keep their items as they are.
    wxObject* source = event.GetEventObject();
    auto* menu = dynamic_cast<wxMenu*>(source);
    bool frameBarItem = menu && menu->GetMenuBar();
    for (const wxAuiToolBar* bar : {m_mainToolBar, m_addressToolBar, m_timeToolBar}) {
        frameBarItem = frameBarItem || (source == bar && IsToolBarCommand(*bar, event.GetId()));
    }
    auto& update = static_cast<wxUpdateUIEvent&>(event);
    if (!frameBarItem || update.GetSetEnabled()) {
        return false;
    }
    update.Enable(false);
    return true;
}

bool CMainFrame::Show(bool show) {
    if (!show) {
        m_locked = true;
    }
    SetAway(!show);
    return wxDocMDIParentFrame::Show(show);
}

HWND CMainFrame::GetAwayFrame() {
    return g_awayFrame.load();
}

void CMainFrame::SetAway(bool away) {
    m_away = away;
    if (g_mainFrame == this) {
        g_awayFrame.store(away ? GetSafeHwnd() : nullptr);
    }
}

void CMainFrame::SetStatusText(const std::string& text) {
    if (GetStatusBar()) {
        wxFrame::SetStatusText(wxString::FromUTF8(text), 0);
        GetStatusBar()->Update();
    }
}

LRESULT CMainFrame::OnSetStatusText(WPARAM wParam, LPARAM) {
    if (wParam) {
        SetStatusText(*reinterpret_cast<const std::string*>(wParam));
    }
    return 0;
}

void CMainFrame::OnTimer(wxTimerEvent&) {
    OnCheckTimer();
}

void CMainFrame::OnCheckTimer() {
    SetTrayIconState(CAppServices::CheckDocuments() ? CTrayIcon::kActive : CTrayIcon::kPassive);
}

void CMainFrame::OnStartAll() {
    for (CQuillmereDoc* doc : CQuillmereDoc::GetOpenDocuments()) {
        doc->m_actionHandler.Start();
    }
}

void CMainFrame::OnStopAll() {
    for (CQuillmereDoc* doc : CQuillmereDoc::GetOpenDocuments()) {
        doc->m_actionHandler.Stop();
    }
}

void CMainFrame::OnToggleToolBar(wxCommandEvent&) {
    wxAuiPaneInfo& pane = m_aui.GetPane(m_mainToolBar);
    pane.Show(!pane.IsShown());
    m_aui.Update();
}

void CMainFrame::OnToggleStatusBar(wxCommandEvent&) {
    GetStatusBar()->Show(!GetStatusBar()->IsShown());
    m_aui.Update();
}

void CMainFrame::OnUpdateToggleToolBar(wxUpdateUIEvent& event) {
    event.Enable(true);
    event.Check(m_aui.GetPane(m_mainToolBar).IsShown());
}

void CMainFrame::OnUpdateToggleStatusBar(wxUpdateUIEvent& event) {
    event.Enable(true);
    event.Check(GetStatusBar() && GetStatusBar()->IsShown());
}

void CMainFrame::OnUpdateAlwaysAvailable(wxUpdateUIEvent& event) {
    event.Enable(true);
}

void CMainFrame::OnAppAbout(wxCommandEvent&) {
    CAboutDlg about(this);
    about.ShowModal();
}

void CMainFrame::OnHelpFinder(wxCommandEvent&) {
    CAppServices::OnHelpFinder();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    wxDocManager* manager = GetDocumentManager();
    for (int i = 0; manager && i < event.GetNumberOfFiles(); ++i) {
        manager->CreateDocument(event.GetFiles()[i], wxDOC_SILENT);
    }
}

// As a menu closes the message pane says "Ready" again, as it does whenever the program rests:
// a message shown before the menu opened (an error since mended) would otherwise come back.
void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
    wxDocMDIParentFrame::DoGiveHelp(text, show);
    if (!show) {
        SetStatusText(qm::LoadString(IDS_READY));
    }
}

LRESULT CMainFrame::OnCommandMessage(WPARAM wParam, LPARAM) {
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(wParam));
    command.SetEventObject(this);
    ProcessWindowEvent(command);
    return 0;
}

void CMainFrame::OnProgramSettings(wxCommandEvent&) {
    if (const auto& open = GetSettingsWindows().programSettings) {
        open(this, qm::LoadString(IDS_PROGRAM_SETTINGS_CAPTION));
    }
}

void CMainFrame::OpenSettingsWindow(CQuillmereDoc& doc) {
    if (const auto& open = GetSettingsWindows().moduleSettings) {
        open(doc, this);
    }
}

void CMainFrame::OnCheckForUpdate(wxCommandEvent&) {
    if (const auto& open = GetSettingsWindows().checkForUpdate; open && !IsUpdateCheckDisabled()) {
        open(this);
    }
}

void CMainFrame::OnLastNotices(wxCommandEvent&) {
    if (CNoticeService* notices = CNoticeService::Get()) {
        notices->ShowAgain();
    }
}

void CMainFrame::OnUpdateCheckForUpdate(wxUpdateUIEvent& event) {
    event.Enable(GetSettingsWindows().checkForUpdate && !IsUpdateCheckDisabled());
}

void CMainFrame::OnUpdateProgramSettings(wxUpdateUIEvent& event) {
    event.Enable(static_cast<bool>(GetSettingsWindows().programSettings));
}

// The close stops every camera and records which were open; the class library then asks to
// save each changed camera. When a prompt is cancelled, what was stopped runs again.
void CMainFrame::OnCloseWindow(wxCloseEvent& event) {
    // A close asked while this one runs takes its course: a save prompt's answer decides, and a
    // camera's wait for its mail ends as its Cancel.
    if (m_closing || IsBeingDeleted()) {
        EndInnermostDialog();
        if (event.CanVeto()) {
            event.Veto();
        }
        return;
    }
    if (PutOffClose(*this, event)) {
        return;
    }
    const CCloseRunning running;
    m_closing = true;
    if (m_closeWatcher) {
        m_closeWatcher(true);
    }
    std::vector<CQuillmereDoc*> stopped;
    for (CQuillmereDoc* doc : CQuillmereDoc::GetOpenDocuments()) {
        if (CCaptureControl* capture = doc->GetCaptureControl()) {
            if (doc->m_actionHandler.IsRunning()) {
                stopped.push_back(doc);
            }
            capture->Stop(FALSE);
        }
    }

    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    int k = 1;
    for (CQuillmereDoc* doc : CQuillmereDoc::GetOpenDocuments()) {
        if (doc->GetPathName().empty()) {
            doc->m_untitledAtClose = TRUE;
            continue;
        }
        key.WriteString(qm::FormatString("Open%d", k), doc->GetPathName());
        if (const wxWindow* window = CameraWindowOf(doc)) {
            const std::array<BYTE, kWindowPlacementSize> placement = WindowPlacement(*window);
            key.WriteBinary(qm::FormatString("Pos%d", k), placement.data(),
                            static_cast<DWORD>(placement.size()));
        }
        ++k;
    }
    // Cameras that did not open at the start are tried again at the next one.
    const auto open = CQuillmereDoc::GetOpenDocuments();
    for (const std::string& path : CamerasToTryAgain()) {
        if (std::none_of(open.begin(), open.end(),
                         [&](const CQuillmereDoc* doc) { return doc->GetPathName() == path; })) {
            key.WriteString(qm::FormatString("Open%d", k++), path);
        }
    }
    key.DeleteValue(qm::FormatString("Open%d", k));

    const bool force = !event.CanVeto();
    if ((!force && !AskToSaveEveryCamera(*GetDocumentManager())) ||
        !GetDocumentManager()->Clear(force)) {
        for (CQuillmereDoc* doc : CQuillmereDoc::GetOpenDocuments()) {
            doc->m_untitledAtClose = FALSE;
            if (std::find(stopped.begin(), stopped.end(), doc) != stopped.end()) {
                doc->m_actionHandler.Start();
            }
        }
        m_closing = false;
        // The close did not happen: a later one asks again and waits as long as its own.
        ForgetUnwatchedClose();
        if (m_closeWatcher) {
            m_closeWatcher(false);
        }
        event.Veto();
        return;
    }
    SaveBarsAndPosition();
    RemoveTrayIcon();
    SetStatusWindow(nullptr);
    Destroy();
    // The frame is the program: its close ends the program even while a hidden window (the
    // password dialog, the tray icon's own) is left.
    wxTheApp->ExitMainLoop();
}
