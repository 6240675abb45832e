/*
 * Builds the window for one camera document. A dock manager holds the video and playback panes and
 * a tab strip, whose list, time and HTML views are made by factories the strip calls. The dock
 * layout is restored once the frame first has a usable size and saved when the camera is released.
 * TryBefore sends commands to the shown list view first, then to the active tab's view, then to
 * the frame, and event-table handlers forward some commands to the panes. ReleaseCamera runs once
 * and stops the camera's work in a fixed order, while OpenSettings stops and restarts that work
 * around the settings sheet.
 */
#include "shell/gui/child_frame.h"

#include "engine/gui/capture_wnd.h"
#include "platform/gui/string_text.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "shell/gui/close_wait_dlg.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/qm_html_view.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/qm_time_view.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/tab_strip_wnd.h"

#include <wx/menu.h>
#include <wx/utils.h>

// Start, stop and save-image go to the video pane, and the playback range goes to the playback
// pane; the update handlers enable and check the commands from the frame's state.
wxBEGIN_EVENT_TABLE(CChildFrame, wxDocMDIChildFrame)
    EVT_USER_MESSAGE(WM_COMMAND, CChildFrame::OnCommandMessage)
    EVT_MENU(ID_START_SUPERVISION, CChildFrame::ForwardToVideoPane)
    EVT_MENU(ID_MONITOR_STOP, CChildFrame::ForwardToVideoPane)
    EVT_MENU(ID_CAMERA_SETTINGS, CChildFrame::OnSettings)
    EVT_MENU(ID_MODULE_SETTINGS, CChildFrame::OnOpenConfigWindow)
    EVT_UPDATE_UI(ID_CAMERA_SETTINGS, CChildFrame::OnUpdateSettingsWindow)
    EVT_UPDATE_UI(ID_MODULE_SETTINGS, CChildFrame::OnUpdateSettingsWindow)
    EVT_MENU(ID_VIEW_VIDEO_WINDOW, CChildFrame::OnTogglePane)
    EVT_MENU(ID_VIEW_VIEW_WINDOW, CChildFrame::OnTogglePane)
    EVT_MENU(ID_SAVE_IMAGE, CChildFrame::OnSaveImage)
    EVT_MENU(ID_CHANGE_VIEW, CChildFrame::OnChangeView)
    EVT_MENU_RANGE(ID_PLAYBACK_STOP, ID_PLAYBACK_PLAY, CChildFrame::ForwardToPlaybackPane)
    EVT_UPDATE_UI_RANGE(ID_PLAYBACK_FIRST, ID_PLAYBACK_LATEST, CChildFrame::OnUpdatePlaybackStep)
    EVT_UPDATE_UI(ID_CHANGE_VIEW, CChildFrame::OnUpdateChangeView)
    EVT_UPDATE_UI(ID_PLAYBACK_STOP, CChildFrame::OnUpdatePlaybackStop)
    EVT_UPDATE_UI(ID_PLAYBACK_PLAY, CChildFrame::OnUpdatePlaybackPlay)
    EVT_UPDATE_UI(ID_START_SUPERVISION, CChildFrame::OnUpdateStart)
    EVT_UPDATE_UI(ID_MONITOR_STOP, CChildFrame::OnUpdateStop)
    EVT_UPDATE_UI(ID_SAVE_IMAGE, CChildFrame::OnUpdateSaveImage)
    EVT_UPDATE_UI(ID_VIEW_VIDEO_WINDOW, CChildFrame::OnUpdatePaneToggle)
    EVT_UPDATE_UI(ID_VIEW_VIEW_WINDOW, CChildFrame::OnUpdatePaneToggle)
wxEND_EVENT_TABLE()

namespace {
// Each pane's best and floating size. OnFirstSize also uses two thirds of it, 213 x 160, as the
// smallest client that is laid out.
constexpr int kDefaultPaneWidth = 320;
constexpr int kDefaultPaneHeight = 240;
const char* const kVideoPaneName = "VideoWindow";
const char* const kViewPaneName = "ViewWindow";
const char* const kLayoutEntry = "Layout";

// One factory shared by all child frames. It must be set before a frame is built, because
// CreatePanes passes it to the video pane.
CVideoPaneDlg::CaptureWndFactory& CaptureWndFactory() {
    static CVideoPaneDlg::CaptureWndFactory factory;
    return factory;
}

} // namespace

void CChildFrame::SetCaptureWndFactory(CVideoPaneDlg::CaptureWndFactory factory) {
    CaptureWndFactory() = std::move(factory);
}

CChildFrame::CChildFrame(CQuillmereDocument& document, wxView* view)
    : wxDocMDIChildFrame(&document, view, CMainFrame::Get(), wxID_ANY,
                         document.GetUserReadableName()),
      m_document(document) {
    m_dock.SetManagedWindow(this);
    CreatePanes();
    CreateTabs();
    // The pane hears the document after the tabs' views.
    m_playbackPane->SetDocument(&document.GetCamera());
    // The first callback selects a record in the list view, or gives null while there is none; the
    // second focuses the list control.
    m_playbackPane->SetListView(
        [this](const CImageEntry* record, int which) {
            return m_listView ? m_listView->SelectImage(record, which) : nullptr;
        },
        [this] {
            if (m_listView && m_listView->GetListCtrl()) {
                m_listView->GetListCtrl()->SetFocus();
            }
        });
    // Taken after every pane has been added and before any saved layout is loaded, so
    // RestoreLayout can always fall back to it.
    m_defaultLayout = m_dock.SavePerspective().utf8_string();
    Bind(wxEVT_SIZE, &CChildFrame::OnFirstSize, this);
    // Both activation and focus refresh the upload status and the view menu through OnActivated.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive()) {
            OnActivated();
        }
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnActivated();
    });
    // The camera opens after its window, and opening it opens its source through the window;
    // the document names the window before it posts the settings command of a new camera.
    CQuillmereDoc& camera = document.GetCamera();
    m_videoPane->GetCaptureWnd()->SetConfig(camera);
    camera.SetCameraWindow(m_messages.GetSafeHwnd());
    if (wxDocManager* manager = document.GetDocumentManager()) {
        // The file menu is kept so that the destructor can remove it from the file history.
        SetMenuBar(MakeCameraMenuBar(*manager, m_fileMenu));
    }
    m_listView->ControlWorkerThread(CQMListView::kStartWorker);
}

CChildFrame::~CChildFrame() {
    // The message window goes first so that nothing more reaches the frame. ReleaseCamera does
    // nothing if it has already run, and the dock is uninitialised last.
    m_messages.Release();
    if (m_fileMenu) {
        if (wxDocManager* manager = wxDocManager::GetDocumentManager()) {
            manager->FileHistoryRemoveMenu(m_fileMenu);
        }
    }
    ReleaseCamera();
    m_dock.UnInit();
}

void CChildFrame::CreatePanes() {
    m_playbackPane = new CPlaybackDlg(this);
    m_playbackPane->SetDockManager(&m_dock);
    m_videoPane = new CVideoPaneDlg(this, CaptureWndFactory());
    m_videoPane->SetDockManager(&m_dock);
    const wxSize size(kDefaultPaneWidth, kDefaultPaneHeight);
    // Both panes dock left in layer 0, row 0; positions 0 and 1 put the video pane before the
    // playback pane. Their names are what the saved layouts match.
    m_dock.AddPane(m_videoPane, wxAuiPaneInfo()
                                    .Name(kVideoPaneName)
                                    .Caption(qm::gui::LoadText(IDS_VIDEO_WINDOW))
                                    .Left()
                                    .Layer(0)
                                    .Row(0)
                                    .Position(0)
                                    .BestSize(size)
                                    .FloatingSize(size)
                                    .CloseButton(true));
    m_dock.AddPane(m_playbackPane, wxAuiPaneInfo()
                                       .Name(kViewPaneName)
                                       .Caption(qm::gui::LoadText(IDS_VIEW_WINDOW))
                                       .Left()
                                       .Layer(0)
                                       .Row(0)
                                       .Position(1)
                                       .BestSize(size)
                                       .FloatingSize(size)
                                       .CloseButton(true));
}

void CChildFrame::CreateTabs() {
    m_tabStrip = new CTabStripWnd(this, kTabStripId);
    CQuillmereDoc& camera = m_document.GetCamera();
    // The strip calls each factory with a parent and an id. This one also stores the list view,
    // which the commands, the playback callbacks and ReleaseCamera use.
    m_tabStrip->AddTab(qm::LoadString(IDS_LIST_VIEW_TAB), [this](wxWindow* parent, int id) {
        m_listView = new CQMListView(m_document);
        m_listView->SetFrame(this);
        m_listView->SetVideoPane(m_videoPane->GetSafeHwnd());
        return m_listView->CreateListCtrl(parent, id);
    });
    m_tabStrip->AddTab(qm::LoadString(IDS_TIME_VIEW_TAB),
                       [this, &camera](wxWindow* parent, int id) {
                           auto* view = new CQMTimeView(parent, id, camera);
                           view->SetPlaybackRelease([this] { m_playbackPane->SetButtonState(0); });
                           view->OnInitialUpdate();
                           return view;
                       });
    m_tabStrip->AddTab(qm::LoadString(IDS_HTML_VIEW_TAB), [&camera](wxWindow* parent, int id) {
        auto* view = new CQMHtmlView(parent, id, camera);
        view->OnInitialUpdate();
        return view;
    });
    // The list view hears about the switch first; then the main frame shows the view menu for the
    // new tab index.
    m_tabStrip->SetActivationHandler([this](int index, int previous) {
        ActivateListView(index, previous);
        if (CMainFrame* frame = CMainFrame::Get()) {
            frame->SetViewMenu(index);
        }
    });
    m_dock.AddPane(m_tabStrip, wxAuiPaneInfo().Name("Tabs").CenterPane().PaneBorder(false));
}

// Only the list view is a document view; the tabs it trades places with pass as null.
void CChildFrame::ActivateListView(int index, int previous) {
    // Before the list control exists nothing is done. Switching between the time and HTML tabs
    // matches neither branch.
    if (!m_listView || !m_listView->GetListCtrl()) {
        return;
    }
    const wxWindow* list = m_listView->GetListCtrl();
    if (m_tabStrip->GetView(previous) == list) {
        m_listView->OnActivateView(false, nullptr, m_listView);
    } else if (m_tabStrip->GetView(index) == list) {
        m_listView->OnActivateView(true, m_listView, nullptr);
    }
}

// The docks take their sizes from the first layout, so it waits until the frame has its size.
void CChildFrame::OnFirstSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize client = GetClientSize();
    // For example, a 200 x 500 client keeps waiting because 200 is less than 213.
    if (client.x < 2 * kDefaultPaneWidth / 3 || client.y < 2 * kDefaultPaneHeight / 3) {
        return;
    }
    // Unbinding makes the restore happen once. CallAfter runs it after this size event, and
    // m_laidOut then allows SaveLayout.
    Unbind(wxEVT_SIZE, &CChildFrame::OnFirstSize, this);
    CallAfter([this] {
        RestoreLayout();
        m_laidOut = true;
    });
}

// A layout that does not load leaves the default one in place.
void CChildFrame::RestoreLayout() {
    const std::string& defaultLayout = m_defaultLayout;
    // The default goes in first, so the checks below start from a known arrangement.
    m_dock.LoadPerspective(wxString::FromUTF8(defaultLayout), false);
    const std::string saved = qm::GetProfileString("ClientState", kLayoutEntry);
    // A saved layout is dropped if it fails to load or leaves any of the three panes unknown.
    if (!saved.empty() &&
        (!m_dock.LoadPerspective(wxString::FromUTF8(saved), false) ||
         !m_dock.GetPane(m_videoPane).IsOk() || !m_dock.GetPane(m_playbackPane).IsOk() ||
         !m_dock.GetPane(m_tabStrip).IsOk())) {
        m_dock.LoadPerspective(wxString::FromUTF8(defaultLayout), false);
    }
    // The per-pane entries only supply the floating and best sizes. An entry counts only if it
    // begins with "name=VideoWindow;" (or the playback pane's name) and still names the same pane
    // and window after loading.
    for (const auto& [section, window] :
         {std::pair<const char*, wxWindow*>{"VidBar", m_videoPane}, {"ViewBar", m_playbackPane}}) {
        const std::string pane = qm::GetProfileString(section, kLayoutEntry);
        wxAuiPaneInfo& info = m_dock.GetPane(window);
        const wxString expected = wxString("name=") + info.name + ";";
        if (pane.rfind(expected.utf8_string(), 0) == 0) {
            wxAuiPaneInfo loaded = info;
            m_dock.LoadPaneInfo(wxString::FromUTF8(pane), loaded);
            if (loaded.name == info.name && loaded.window == window) {
                info.floating_size = loaded.floating_size;
                info.best_size = loaded.best_size;
            }
        }
    }
    // One Update applies the whole restored layout.
    m_dock.Update();
}

void CChildFrame::SaveLayout() {
    // Nothing is written before the first restore, so a frame closed too early keeps the last
    // saved layout.
    if (!m_laidOut) {
        return;
    }
    qm::WriteProfileString("VidBar", kLayoutEntry,
                           m_dock.SavePaneInfo(m_dock.GetPane(m_videoPane)).utf8_string());
    qm::WriteProfileString("ViewBar", kLayoutEntry,
                           m_dock.SavePaneInfo(m_dock.GetPane(m_playbackPane)).utf8_string());
    qm::WriteProfileString("ClientState", kLayoutEntry, m_dock.SavePerspective().utf8_string());
}

// The alias step runs before any handler sees the event. A command the list view takes, or the
// active view handles, stops here.
bool CChildFrame::TryBefore(wxEvent& event) {
    TakeCommandAlias(event);
    // The list view takes its commands while its tab is shown.
    if (m_listView && m_listView->GetListCtrl() && m_listView->GetListCtrl()->IsShown() &&
        m_listView->TakeCommand(event)) {
        return true;
    }
    if (OfferToActiveView(event)) {
        return true;
    }
    return wxDocMDIChildFrame::TryBefore(event);
}

// Commands and their update questions go to the shown tab's view first, as they went to the
// active view; one that comes up from inside that view has been offered to it already.
bool CChildFrame::OfferToActiveView(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    // Only menu commands and their update questions are offered, and only while there is a tab.
    if ((type != wxEVT_MENU && type != wxEVT_UPDATE_UI) || !m_tabStrip ||
        m_tabStrip->GetTabCount() == 0) {
        return false;
    }
    wxWindow* view = m_tabStrip->GetView(m_tabStrip->GetActiveTab());
    // The list view already had its chance in TryBefore.
    if (m_listView && view == m_listView->GetListCtrl()) {
        return false;
    }
    // Walks from the event's window up through its parents; if the walk reaches the view, the view
    // has already seen the event.
    for (auto* source = dynamic_cast<wxWindow*>(event.GetEventObject()); source;
         source = source->GetParent()) {
        if (source == view) {
            return false;
        }
    }
    // Handled locally, so the view's parent window does not pass it up again.
    return view->GetEventHandler()->ProcessEventLocally(event);
}

CCaptureWnd* CChildFrame::GetCaptureWnd() const {
    return m_videoPane ? m_videoPane->GetCaptureWnd() : nullptr;
}

// The upload job goes last: the image worker may start an upload until it has stopped, and the
// mail thread works on the records the worker completed.
void CChildFrame::ReleaseCamera() {
    // The guard makes the release happen once, since the destructor calls it too.
    if (m_released) {
        return;
    }
    m_released = true;
    // The layout is saved while the panes still exist.
    SaveLayout();
    // The slide show steps through the list view, which goes with the window.
    if (m_playbackPane) {
        m_playbackPane->ReleaseCamera();
    }
    CQuillmereDoc& camera = m_document.GetCamera();
    // The camera's actions stop before the list view's worker.
    camera.m_actionHandler.Stop();
    if (m_listView) {
        m_listView->ControlWorkerThread(CQMListView::kStopWorker);
    }
    // A mail on its way may wait minutes for a silent server: unless it goes, however the wait
    // ends, its pictures are left to the camera's pending work, which the next start sends.
    CActionHandler& actions = camera.m_actionHandler;
    actions.KeepUnsentMail();
    CCloseWaitDlg mailWait(this, IDS_MAIL_WAIT_CAPTION, IDS_MAIL_WAIT_TEXT, camera.GetTitle());
    // While the mail runs, a wait dialog shows. If the user cancels it the mail is cancelled, and
    // the thread is joined either way.
    if (mailWait.WaitWhile([&actions] { return actions.IsMailRunning() != FALSE; }) ==
        wxID_CANCEL) {
        actions.CancelMail();
    }
    actions.JoinMailThread();
    // An upload job is asked to stop, then waited for with no way to cancel, then deleted.
    if (actions.GetUploadJob()) {
        actions.RequestUploadStop();
        CCloseWaitDlg uploadWait(this, IDS_UPLOAD_WAIT_CAPTION, IDS_UPLOAD_WAIT_TEXT,
                                 camera.GetTitle());
        uploadWait.WaitWhile([&actions] { return actions.IsUploadRunning() != FALSE; });
        actions.DeleteUploadJob();
    }
    // The camera forgets this window before the video pane lets its source go.
    camera.SetCameraWindow(nullptr);
    if (m_videoPane) {
        m_videoPane->ReleaseCamera();
    }
}

void CChildFrame::ForwardToVideoPane(wxCommandEvent& event) {
    if (m_videoPane && m_videoPane->GetCaptureWnd()) {
        // A new menu event with the frame as its object; it is sent only while the pane has a
        // capture window.
        wxCommandEvent command(wxEVT_MENU, event.GetId());
        command.SetEventObject(this);
        m_videoPane->GetEventHandler()->ProcessEvent(command);
    }
}

// Everything that works on the settings stops around the sheet and runs again afterwards. The
// folders compare exactly: on Linux a folder whose name differs only in case is another one.
void CChildFrame::OnSettings(wxCommandEvent&) {
    OpenSettings(0);
}

void CChildFrame::OpenSettings(int firstPage) {
    // Without an installed camera settings window, nothing is stopped or opened.
    const auto& open = GetSettingsWindows().cameraSettings;
    if (!open) {
        return;
    }
    CQuillmereDoc& camera = m_document.GetCamera();
    CCaptureWnd* capture = GetCaptureWnd();
    // Only a camera that was running is started again.
    const bool wasRunning = capture && capture->IsRunning();
    if (wasRunning) {
        camera.m_actionHandler.Stop();
    }
    m_listView->ControlWorkerThread(CQMListView::kStopWorker);
    // The folder from before the sheet is passed to ChangeImageFolder when the sheet changed it.
    const std::string oldFolder = camera.GetImageDir();
    open(camera, this, firstPage);
    // The busy cursor lasts until the method returns, through the reconfiguration and the
    // restarts.
    wxBusyCursor wait;
    if (capture) {
        capture->SetConfig(camera);
        RestoreDocumentSource(*capture);
    }
    if (camera.GetImageDir() != oldFolder) {
        camera.ChangeImageFolder(oldFolder);
    }
    m_listView->ControlWorkerThread(CQMListView::kStartWorker);
    if (wasRunning) {
        camera.m_actionHandler.Start();
    }
    m_videoPane->Refresh(true);
}

void CChildFrame::ForwardToPlaybackPane(wxCommandEvent& event) {
    if (m_playbackPane) {
        wxCommandEvent command(wxEVT_MENU, event.GetId());
        command.SetEventObject(this);
        m_playbackPane->GetEventHandler()->ProcessEvent(command);
    }
}

// Stepping needs a picture to step to.
void CChildFrame::OnUpdatePlaybackStep(wxUpdateUIEvent& event) {
    event.Enable(!m_document.GetCamera().GetImages().empty());
}

// Changing the view needs at least two tabs.
void CChildFrame::OnUpdateChangeView(wxUpdateUIEvent& event) {
    event.Enable(m_tabStrip && m_tabStrip->GetTabCount() > 1);
}

void CChildFrame::OnUpdatePlaybackStop(wxUpdateUIEvent& event) {
    // Stop is enabled only while play is latched, and play only while it is not.
    event.Enable(m_playbackPane && m_playbackPane->IsPlayLatched());
}

void CChildFrame::OnUpdatePlaybackPlay(wxUpdateUIEvent& event) {
    event.Enable(m_playbackPane && !m_playbackPane->IsPlayLatched());
}

void CChildFrame::OnOpenConfigWindow(wxCommandEvent&) {
    // Under the main frame, its own settings window opens; otherwise the installed module settings
    // window opens over the top-level parent.
    if (auto* main = dynamic_cast<CMainFrame*>(GetParent())) {
        main->OpenSettingsWindow(m_document.GetCamera());
    } else if (const auto& open = GetSettingsWindows().moduleSettings) {
        open(m_document.GetCamera(), wxGetTopLevelParent(this));
    }
}

// Where the program installed no settings window, its command would do nothing.
void CChildFrame::OnUpdateSettingsWindow(wxUpdateUIEvent& event) {
    const SettingsWindows& windows = GetSettingsWindows();
    // The camera settings id checks cameraSettings, and every other id checks moduleSettings.
    event.Enable(event.GetId() == static_cast<int>(ID_CAMERA_SETTINGS)
                     ? static_cast<bool>(windows.cameraSettings)
                     : static_cast<bool>(windows.moduleSettings));
}

void CChildFrame::OnActivated() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || m_released) {
        return;
    }
    // Posts this camera's address so the main frame shows this camera's upload status; a released
    // frame posts nothing.
    qm::PostMessage(frame->GetSafeHwnd(), UM_UPLOADSTATUS,
                    reinterpret_cast<WPARAM>(&m_document.GetCamera()));
    // The view menu follows the active tab, or 0 while there is no strip.
    frame->SetViewMenu(m_tabStrip ? m_tabStrip->GetActiveTab() : 0);
}

// A source tried in the sheet but not applied gives way to the document's own, unless the
// camera has none or lets its device go while stopped.
void CChildFrame::RestoreDocumentSource(CCaptureWnd& capture) {
    CQuillmereDoc& camera = m_document.GetCamera();
    std::string device;
    int type = 0;
    BOOL disconnectIfStopped = FALSE;
    // The capture settings are read inside Records().Read.
    camera.Records().Read([&](const CCameraRecordSet& records) {
        device = records.m_captureSettings.m_deviceName;
        type = records.m_captureSettings.m_sourceType;
        disconnectIfStopped = records.m_captureSettings.m_disconnectIfStopped;
    });
    // A source that already matches the document's device and type stays open.
    if (capture.GetOpenDeviceName() == device && capture.GetOpenSourceType() == type) {
        return;
    }
    if (capture.GetSource()) {
        capture.ReleaseSource();
    }
    // For example, with disconnectIfStopped set, the other source is released and none is opened.
    if (type != 0 && !disconnectIfStopped) {
        capture.SetSource(device, type);
    }
}

void CChildFrame::OnTogglePane(wxCommandEvent& event) {
    // Any id other than the video window's toggles the playback pane.
    wxWindow* window = event.GetId() == static_cast<int>(ID_VIEW_VIDEO_WINDOW)
                           ? static_cast<wxWindow*>(m_videoPane)
                           : m_playbackPane;
    wxAuiPaneInfo& pane = m_dock.GetPane(window);
    pane.Show(!pane.IsShown());
    m_dock.Update();
}

void CChildFrame::OnSaveImage(wxCommandEvent& event) {
    ForwardToVideoPane(event);
}

void CChildFrame::OnChangeView(wxCommandEvent&) {
    // Cycles through the tabs: with three tabs, from index 2 it goes to (2 + 1) % 3 = 0.
    m_tabStrip->SetActiveTab((m_tabStrip->GetActiveTab() + 1) % m_tabStrip->GetTabCount());
}

void CChildFrame::OnUpdateStart(wxUpdateUIEvent& event) {
    CCaptureWnd* capture = GetCaptureWnd();
    // Start is checked while the actions run and enabled only with an open source.
    event.Check(m_document.GetCamera().m_actionHandler.IsRunning() != FALSE);
    event.Enable(capture && capture->IsSourceOpen());
}

void CChildFrame::OnUpdateStop(wxUpdateUIEvent& event) {
    // Stop is checked while the actions are stopped, and it is always enabled.
    event.Check(m_document.GetCamera().m_actionHandler.IsRunning() == FALSE);
    event.Enable(true);
}

void CChildFrame::OnUpdateSaveImage(wxUpdateUIEvent& event) {
    CCaptureWnd* capture = GetCaptureWnd();
    event.Enable(capture && capture->IsSourceOpen());
}

void CChildFrame::OnUpdatePaneToggle(wxUpdateUIEvent& event) {
    wxWindow* window = event.GetId() == static_cast<int>(ID_VIEW_VIDEO_WINDOW)
                           ? static_cast<wxWindow*>(m_videoPane)
                           : m_playbackPane;
    event.Enable(true);
    event.Check(m_dock.GetPane(window).IsShown());
}

LRESULT CChildFrame::OnCommandMessage(WPARAM wParam, LPARAM) {
    // The WM_COMMAND wParam becomes the menu id. The event goes through TryBefore like a menu
    // command, so the list view or the active tab can take it.
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(wParam));
    command.SetEventObject(this);
    ProcessWindowEvent(command);
    return 0;
}
