/*
 * Builds the viewer's top window: menus, toolbar, connection bar and a four-pane status bar around
 * the view window, which SetViewWindow adds into the same vertical sizer as the connection bar.
 * Settings are read from the registry and profile when the window is created and written back when
 * it is destroyed. They include the restored rectangle, which OnMoveOrSize tracks while the window
 * is neither maximized nor minimized. Changes in the connection bar are passed to the current
 * view. The show and hide commands run inside KeepingPictureSize so the picture keeps its size,
 * and TryBefore takes New to start a separate process.
 */
#include "viewer/gui/main_frame.h"

#include "platform/child_process.h"
#include "platform/gui/keyboard_locks.h"
#include "platform/gui/string_text.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "viewer/gui/connection_bar.h"
#include "viewer/gui/orlendis_doc.h"
#include "viewer/gui/orlendis_view.h"
#include "viewer/gui/viewer_about_dlg.h"
#include "viewer/viewer_ids.h"

#include <filesystem>
#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Orlendis";
constexpr char kPosition[] = "Position";
constexpr char kShowTitle[] = "ShowTitle";
constexpr char kShowMenu[] = "ShowMenu";
constexpr char kTopmost[] = "Topmost";
constexpr char kBarSection[] = "Merrowin";
constexpr char kToolBarVisible[] = "ToolBarVisible";
constexpr char kStatusBarVisible[] = "StatusBarVisible";
// One stretching message pane followed by three fixed panes for the keyboard locks.
constexpr int kStatusPanes = 4;
// The first of the panes that ShowKeyboardLocks fills.
constexpr int kCapsPane = 1;
constexpr char kNewWindowArgument[] = "FileNew";

wxString Title() {
    return qm::gui::LoadText(AFX_IDS_APP_TITLE);
}

bool IsOnAnyScreen(const wxRect& rect) {
    // True when any part of the rectangle touches a display, so a rectangle saved on a screen no
    // longer attached is not used.
    for (unsigned int i = 0; i < wxDisplay::GetCount(); ++i) {
        if (wxDisplay(i).GetGeometry().Intersects(rect)) {
            return true;
        }
    }
    return false;
}

std::string& NewWindowProgram() {
    // Empty until SetNewWindowProgram is called; OnFileNew then falls back to the running
    // executable.
    static std::string program;
    return program;
}

GtkWindow* GtkWindowOf(const wxWindow& window) {
    // The frame's native handle is a GTK widget, so the GTK calls below work on it directly.
    return GTK_WINDOW(window.GetHandle());
}

} // namespace

wxBEGIN_EVENT_TABLE(CMainFrame, wxDocParentFrame)
    EVT_MENU(ID_VIEW_TOOLBAR, CMainFrame::OnViewToolbar)
    EVT_UPDATE_UI(ID_VIEW_TOOLBAR, CMainFrame::OnUpdateViewToolbar)
    EVT_MENU(ID_VIEW_MENU, CMainFrame::OnViewMenu)
    EVT_UPDATE_UI(ID_VIEW_MENU, CMainFrame::OnUpdateViewMenu)
    EVT_MENU(ID_VIEW_STATUS_BAR, CMainFrame::OnViewStatusBar)
    EVT_UPDATE_UI(ID_VIEW_STATUS_BAR, CMainFrame::OnUpdateViewStatusBar)
    EVT_MENU(wxID_ABOUT, CMainFrame::OnAbout)
    EVT_TEXT(IDC_SERVER, CMainFrame::OnServerOrPassword)
    EVT_TEXT(IDC_PASSWORD, CMainFrame::OnServerOrPassword)
    EVT_COMMAND_SCROLL_CHANGED(IDC_RATE, CMainFrame::OnRateChanged)
    EVT_SPIN_UP(IDC_CAMERA_SPIN, CMainFrame::OnSpin)
    EVT_SPIN_DOWN(IDC_CAMERA_SPIN, CMainFrame::OnSpin)
    EVT_CHAR_HOOK(CMainFrame::OnCharHook)
wxEND_EVENT_TABLE()

CMainFrame::CMainFrame(wxDocManager* manager, bool startedByNew)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, Title(), wxDefaultPosition, wxSize(800, 640)) {
    OnCreate(startedByNew);
}

CMainFrame::~CMainFrame() {
    // Settings are saved first, while the bars and menu still exist, because OnDestroy reads their
    // state.
    OnDestroy();
    // A detached menu bar no longer belongs to the frame, so the frame must free it itself.
    if (m_detachedMenuBar) {
        delete m_detachedMenuBar;
    }
}

void CMainFrame::OnCreate(bool startedByNew) {
    // Gives the restored rectangle a value before any move or size event arrives.
    m_normalRect = GetRect();
    Bind(wxEVT_MOVE, &CMainFrame::OnMoveOrSize, this);
    Bind(wxEVT_SIZE, &CMainFrame::OnMoveOrSize, this);

    CRegistry program(kProgramKey, HKEY_CURRENT_USER);
    RECT stored{};
    DWORD size = sizeof stored;
    // A stored value of any other size is ignored, and the default size stays.
    if (program.ReadBinary(kPosition, &stored, size) && size == sizeof stored) {
        if (startedByNew) {
            // All four edges move, so a window started by New keeps the stored size but sits 20
            // pixels right and down; e.g. left 100 and right 900 become 120 and 920.
            stored.left += kNewWindowOffset;
            stored.top += kNewWindowOffset;
            stored.right += kNewWindowOffset;
            stored.bottom += kNewWindowOffset;
        }
        SetNormalRect(stored);
    }

    SetMenuBar(MakeMenuBar());
    CreateBars();

    bool showToolBar = qm::GetProfileInt(kBarSection, kToolBarVisible, 1) != 0;
    bool showStatusBar = qm::GetProfileInt(kBarSection, kStatusBarVisible, 1) != 0;
    GetToolBar()->Show(showToolBar);
    // The connection bar is shown and hidden together with the toolbar, here and in OnViewToolbar.
    m_connectionBar->Show(showToolBar);
    GetStatusBar()->Show(showStatusBar);

    // A missing value leaves the defaults: title shown, menu shown, not on top.
    bool flag = true;
    if (program.ReadBool(kShowTitle, flag) && !flag) {
        ShowTitle(false);
    }
    if (program.ReadBool(kShowMenu, flag) && !flag) {
        // Kept so OnViewMenu can put it back and the destructor can free it.
        m_detachedMenuBar = GetMenuBar();
        DetachMenuBar();
    }
    if (program.ReadBool(kTopmost, flag) && flag) {
        SetTopmost(true);
    }
    // Lays the window out again after the bars have been shown or hidden.
    PostSizeEvent();
}

void CMainFrame::OnDestroy() {
    CRegistry program(HKEY_CURRENT_USER);
    program.Create(kProgramKey);
    RECT normal = GetNormalRect();
    program.WriteBinary(kPosition, &normal, sizeof normal);
    program.WriteBool(kShowTitle, m_hasTitle);
    // A detached menu counts as hidden.
    program.WriteBool(kShowMenu, GetMenuBar() != nullptr);
    program.WriteBool(kTopmost, topmost);
    qm::WriteProfileInt(kBarSection, kToolBarVisible, GetToolBar() && GetToolBar()->IsShown());
    qm::WriteProfileInt(kBarSection, kStatusBarVisible,
                        GetStatusBar() && GetStatusBar()->IsShown());
}

wxMenuBar* CMainFrame::MakeMenuBar() const {
    auto* file = new wxMenu;
    file->Append(wxID_NEW, qm::gui::LoadText(IDS_MENU_NEW));
    file->Append(wxID_OPEN, qm::gui::LoadText(IDS_MENU_OPEN));
    file->Append(wxID_SAVE, qm::gui::LoadText(IDS_MENU_SAVE));
    file->Append(wxID_SAVEAS, qm::gui::LoadText(IDS_MENU_SAVE_AS));
    file->AppendSeparator();
    file->Append(wxID_PRINT, qm::gui::LoadText(IDS_MENU_PRINT));
    file->Append(wxID_PREVIEW, qm::gui::LoadText(IDS_MENU_PRINT_PREVIEW));
    file->Append(wxID_PRINT_SETUP, qm::gui::LoadText(IDS_MENU_PRINT_SETUP));
    file->AppendSeparator();
    file->Append(wxID_EXIT, qm::gui::LoadText(IDS_MENU_EXIT));
    if (wxDocManager* manager = GetDocumentManager()) {
        if (wxFileHistory* history = manager->GetFileHistory()) {
            // The recent files are listed at the end of the File menu and kept up to date there.
            history->UseMenu(file);
            history->AddFilesToMenu(file);
        }
    }

    auto* bar = new wxMenuBar;
    bar->Append(file, qm::gui::LoadText(IDS_MENU_FILE));
    bar->Append(MakeViewMenu().release(), qm::gui::LoadText(IDS_MENU_VIEW));
    bar->Append(MakeSizeMenu().release(), qm::gui::LoadText(IDS_MENU_SIZE));
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, qm::gui::LoadText(IDS_MENU_ABOUT));
    bar->Append(help, qm::gui::LoadText(IDS_MENU_HELP));
    return bar;
}

std::unique_ptr<wxMenu> CMainFrame::MakeContextMenu() const {
    std::unique_ptr<wxMenu> menu = MakeViewMenu();
    menu->AppendSubMenu(MakeSizeMenu().release(), qm::gui::LoadText(IDS_MENU_SIZE));
    return menu;
}

std::unique_ptr<wxMenu> CMainFrame::MakeSizeMenu() const {
    auto sizes = std::make_unique<wxMenu>();
    // Relies on ID_ZOOM_25 to ID_ZOOM_400 being consecutive, each paired with the text at the same
    // offset from IDS_MENU_ZOOM_FIRST.
    for (int id = ID_ZOOM_25; id <= ID_ZOOM_400; ++id) {
        sizes->AppendCheckItem(id, qm::gui::LoadText(IDS_MENU_ZOOM_FIRST + (id - ID_ZOOM_25)));
    }
    return sizes;
}

std::unique_ptr<wxMenu> CMainFrame::MakeViewMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->AppendCheckItem(ID_VIEW_TITLEBAR, qm::gui::LoadText(IDS_MENU_TITLE_BAR));
    menu->AppendCheckItem(ID_VIEW_MENU, qm::gui::LoadText(IDS_MENU_MENU));
    menu->AppendCheckItem(ID_VIEW_TOOLBAR, qm::gui::LoadText(IDS_MENU_TOOLBAR));
    menu->AppendCheckItem(ID_VIEW_STATUS_BAR, qm::gui::LoadText(IDS_MENU_STATUS_BAR));
    // The key is shown, not bound: the frame's key hook takes "t" only where no text is typed.
    wxString onTop = qm::gui::LoadText(IDS_MENU_ALWAYS_ON_TOP);
    // Only the text before the tab is used, so the toolkit registers no accelerator for this item.
    menu->AppendCheckItem(ID_ALWAYS_ON_TOP, onTop.BeforeFirst('\t'));
    return menu;
}

void CMainFrame::CreateBars() {
    wxToolBar* toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    auto tool = [&](int id, const wxArtID& art) {
        toolBar->AddTool(id, wxEmptyString, wxArtProvider::GetBitmapBundle(art, wxART_TOOLBAR),
                         wxGetStockHelpString(id));
    };
    tool(wxID_NEW, wxART_NEW);
    tool(wxID_OPEN, wxART_FILE_OPEN);
    tool(wxID_SAVE, wxART_FILE_SAVE);
    toolBar->AddSeparator();
    tool(wxID_PRINT, wxART_PRINT);
    toolBar->AddSeparator();
    tool(wxID_ABOUT, wxART_HELP);
    toolBar->Realize();

    m_connectionBar = new CConnectionBar(this);
    // The bar does not keep the window wide, so the window can fit pictures narrower than the
    // bar: the bar wraps its controls onto more lines instead.
    m_connectionBar->SetMinSize(wxSize(0, -1));
    auto* column = new wxBoxSizer(wxVERTICAL);
    // wxEXPAND makes the bar as wide as the window; with a minimum width of 0, the bar wraps
    // instead of widening the window.
    column->Add(m_connectionBar, 0, wxEXPAND);
    SetSizer(column);

    CreateStatusBar(kStatusPanes);
    // -1 gives the first pane all the width left over.
    int widths[kStatusPanes] = {-1, FromDIP(40), FromDIP(40), FromDIP(40)};
    GetStatusBar()->SetStatusWidths(kStatusPanes, widths);
}

void CMainFrame::OnInternalIdle() {
    wxDocParentFrame::OnInternalIdle();
    // The lock panes are refreshed on each idle pass.
    UpdateKeyIndicators();
}

void CMainFrame::UpdateKeyIndicators() {
    if (wxStatusBar* bar = GetStatusBar()) {
        qm::gui::ShowKeyboardLocks(*bar, kCapsPane, m_keyboardLocks);
    }
}

void CMainFrame::SetViewWindow(wxWindow* view) {
    wxSizer* column = GetSizer();
    if (m_viewWindow) {
        // The old view is only taken out of the sizer, not destroyed.
        column->Detach(m_viewWindow);
    }
    m_viewWindow = view;
    if (view) {
        // Proportion 1 gives the view all the height the connection bar leaves free.
        column->Add(view, 1, wxEXPAND);
    }
    Layout();
}

COrlendisView* CMainFrame::GetOrlendisView() const {
    wxDocManager* manager = GetDocumentManager();
    // Null when there is no manager or when the current view is of another type.
    return manager ? dynamic_cast<COrlendisView*>(manager->GetCurrentView()) : nullptr;
}

void CMainFrame::UpdateBarFromDocument(const COrlendisDoc& doc) {
    m_connectionBar->SetServer(doc.server);
    m_connectionBar->SetCameraNumber(doc.cameraNumber);
    m_connectionBar->SetPassword(doc.password);
    m_connectionBar->SetRate(doc.rate);
}

void CMainFrame::UpdateDocumentFromBar(COrlendisDoc& doc) const {
    doc.server = m_connectionBar->GetServer();
    doc.cameraNumber = m_connectionBar->GetCameraNumber();
    doc.password = m_connectionBar->GetPassword();
    doc.rate = m_connectionBar->GetRate();
}

void CMainFrame::SetCameraNumber(int cameraNumber) {
    m_connectionBar->SetCameraNumber(cameraNumber);
}

RECT CMainFrame::GetNormalRect() const {
    // While the window is maximized or minimized, GetRect is not the restored size, so the last
    // tracked rectangle is used.
    wxRect rect = IsMaximized() || IsIconized() ? m_normalRect : GetRect();
    // wxRect's right and bottom are inclusive and RECT's are not: x 10 and width 100 give GetRight
    // 109 and right 110.
    return {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
}

void CMainFrame::SetNormalRect(const RECT& rect) {
    // The inverse of GetNormalRect: right 110 becomes the inclusive 109, which is width 100 again.
    wxRect wanted(wxPoint(rect.left, rect.top), wxPoint(rect.right - 1, rect.bottom - 1));
    if (wanted.width <= 0 || wanted.height <= 0 || !IsOnAnyScreen(wanted)) {
        return;
    }
    m_normalRect = wanted;
    // A maximized or minimized window only remembers the rectangle for when it is restored.
    if (!IsMaximized() && !IsIconized()) {
        SetSize(wanted);
    }
}

void CMainFrame::OnMoveOrSize(wxEvent& event) {
    // Skip lets the frame's own move and size handling run as well.
    event.Skip();
    if (!IsMaximized() && !IsIconized() && !IsFullScreen()) {
        m_normalRect = GetRect();
    }
}

void CMainFrame::SetTopmost(bool onTop) {
    long style = GetWindowStyleFlag();
    // Only the stay-on-top bit changes; the other style bits are kept.
    SetWindowStyleFlag(onTop ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP);
    topmost = onTop;
}

void CMainFrame::ShowTitle(bool show) {
    gtk_window_set_decorated(GtkWindowOf(*this), show);
    m_hasTitle = show;
}

void CMainFrame::BeginMoveDrag(const wxPoint& screenPoint) {
    // Button 1 and the current event's time let the window manager treat this as a left-button
    // drag of the window.
    gtk_window_begin_move_drag(GtkWindowOf(*this), 1, screenPoint.x, screenPoint.y,
                               gtk_get_current_event_time());
}

template <typename Change> void CMainFrame::KeepingPictureSize(Change change) {
    COrlendisView* view = GetOrlendisView();
    float zoom = 0;
    int width = 0;
    int height = 0;
    if (view) {
        // Zoom and client size are read before change runs, so the window can be refitted to the
        // same picture once the bars have moved.
        view->GetZoomAndClientSize(zoom, width, height);
    }
    change();
    // Layout comes first, so FitFrameToImage measures the new arrangement.
    Layout();
    if (view) {
        view->FitFrameToImage(zoom, width, height);
    }
}

bool CMainFrame::TryBefore(wxEvent& event) {
    // Handled here, before the document manager sees it; returning true stops the event going
    // further.
    if (event.GetEventType() == wxEVT_MENU && event.GetId() == wxID_NEW) {
        OnFileNew(static_cast<wxCommandEvent&>(event));
        return true;
    }
    return wxDocParentFrame::TryBefore(event);
}

void CMainFrame::SetNewWindowProgram(std::string program) {
    NewWindowProgram() = std::move(program);
}

void CMainFrame::OnFileNew(wxCommandEvent&) {
    // Copied, so the fallback below leaves the stored program unchanged.
    std::string program = NewWindowProgram();
    if (program.empty()) {
        std::error_code error;
        // Linux's link to the running executable. On failure the error is set, the string stays
        // empty, and nothing is started.
        program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    }
    if (!program.empty()) {
        qm::StartDetachedProcess({program, kNewWindowArgument});
    }
}

void CMainFrame::OnViewToolbar(wxCommandEvent&) {
    KeepingPictureSize([this] {
        bool show = !GetToolBar()->IsShown();
        GetToolBar()->Show(show);
        m_connectionBar->Show(show);
    });
}

void CMainFrame::OnUpdateViewToolbar(wxUpdateUIEvent& event) {
    event.Check(GetToolBar() && GetToolBar()->IsShown());
}

void CMainFrame::OnViewMenu(wxCommandEvent&) {
    KeepingPictureSize([this] {
        // Swaps the bar between the frame and m_detachedMenuBar, so exactly one of them holds it.
        if (m_detachedMenuBar) {
            SetMenuBar(m_detachedMenuBar);
            m_detachedMenuBar = nullptr;
        } else {
            m_detachedMenuBar = GetMenuBar();
            DetachMenuBar();
        }
    });
}

void CMainFrame::OnUpdateViewMenu(wxUpdateUIEvent& event) {
    event.Check(GetMenuBar() != nullptr);
}

void CMainFrame::OnViewStatusBar(wxCommandEvent&) {
    KeepingPictureSize([this] { GetStatusBar()->Show(!GetStatusBar()->IsShown()); });
}

void CMainFrame::OnUpdateViewStatusBar(wxUpdateUIEvent& event) {
    event.Check(GetStatusBar() && GetStatusBar()->IsShown());
}

void CMainFrame::OnCharHook(wxKeyEvent& event) {
    // A lock key may have changed.
    m_keyboardLocks.KeyPressed();
    // Shift+T carries a modifier and is not plain; 'T' alone arrives with Caps Lock on.
    bool plainT = (event.GetUnicodeKey() == 't' || event.GetUnicodeKey() == 'T') &&
                  event.GetModifiers() == wxMOD_NONE;
    // A focused text field keeps the letter for typing. Elsewhere the key toggles always-on-top
    // through the menu command and is not passed on.
    if (plainT && !dynamic_cast<wxTextCtrl*>(FindFocus())) {
        wxCommandEvent toggle(wxEVT_MENU, ID_ALWAYS_ON_TOP);
        toggle.SetEventObject(this);
        ProcessWindowEvent(toggle);
        return;
    }
    // Every other key goes on to the focused control.
    event.Skip();
}

void CMainFrame::OnServerOrPassword(wxCommandEvent&) {
    if (COrlendisView* view = GetOrlendisView()) {
        // Runs on every change to either field, each typed character included.
        view->OnConnectionChanged();
    }
}

void CMainFrame::OnRateChanged(wxScrollEvent&) {
    if (COrlendisView* view = GetOrlendisView()) {
        // EVT_COMMAND_SCROLL_CHANGED comes once the slider's change ends, not on each drag step.
        view->OnRateReleased();
    }
}

void CMainFrame::OnSpin(wxSpinEvent& event) {
    // The arrows have moved to the new number; the document takes the same step.
    if (COrlendisView* view = GetOrlendisView()) {
        view->OnCameraSpin(event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1);
    }
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    CViewerAboutDlg about(this);
    // Modal; the dialog lives on the stack until it is closed.
    about.ShowModal();
}
