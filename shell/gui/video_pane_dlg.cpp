/*
 * Shows one camera's video pane: the capture window, with a row of Snapshot, Start and Stop
 * buttons below it. Commands from the buttons, from the right-click menu and from WM_COMMAND
 * messages all become menu events for the handlers. Those handlers reach the camera through the
 * capture window's settings and the document's ActionHandler. Start can wait through a delay, and
 * a timer blinks the Start button meanwhile. ReleaseCamera destroys the capture window, and
 * handlers that need it test the pointer first, so after a release they do nothing.
 */
#include "shell/gui/video_pane_dlg.h"

#include "engine/action_handler.h"
#include "engine/capture_camera.h"
#include "engine/capture_settings.h"
#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/pane_buttons.h"
#include "shell/gui/pane_float.h"
#include "shell/gui/shell_ids.h"

#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/utils.h>

wxBEGIN_EVENT_TABLE(CVideoPaneDlg, wxPanel)
    EVT_USER_MESSAGE(WM_COMMAND, CVideoPaneDlg::OnCommandMessage)
    EVT_MENU(ID_START_SUPERVISION, CVideoPaneDlg::OnStartSupervision)
    EVT_MENU(ID_MONITOR_STOP, CVideoPaneDlg::OnStopSupervision)
    EVT_MENU(ID_SAVE_IMAGE, CVideoPaneDlg::OnSaveImage)
    EVT_MENU(ID_DETACH_WINDOW, CVideoPaneDlg::OnDetachWindow)
    EVT_MENU(ID_ALWAYS_ON_TOP, CVideoPaneDlg::OnAlwaysOnTop)
    EVT_MENU(ID_SIZE_FULL, CVideoPaneDlg::OnSizeFull)
    EVT_MENU(ID_SIZE_HALF, CVideoPaneDlg::OnSizeHalf)
    EVT_MENU(ID_FULL_SCREEN, CVideoPaneDlg::OnFullScreen)
    EVT_MENU(ID_OVERLAY, CVideoPaneDlg::OnOverlay)
    EVT_SIZE(CVideoPaneDlg::OnSize)
    EVT_RIGHT_DOWN(CVideoPaneDlg::OnRightDown)
wxEND_EVENT_TABLE()

namespace {
// The space between the bottom of the video and the top of the buttons.
constexpr int kButtonTopGap = 3;
constexpr int kButtonHeight = 22;

CCaptureWnd* MakePlainCaptureWnd(wxWindow* parent) {
    return new CCaptureWnd(parent);
}
} // namespace

CVideoPaneDlg::CVideoPaneDlg(wxWindow* parent, const CaptureWndFactory& makeCaptureWnd)
    : wxPanel(parent, wxID_ANY) {
    // Without a factory, the pane makes a plain CCaptureWnd.
    m_captureWnd = (makeCaptureWnd ? makeCaptureWnd : MakePlainCaptureWnd)(this);
    m_buttons = new CPaneButtons(
        this, {{static_cast<int>(ID_SAVE_IMAGE), CPaneButtons::Glyph::Snapshot, false},
               {static_cast<int>(ID_START_SUPERVISION), CPaneButtons::Glyph::Start, false},
               {static_cast<int>(ID_MONITOR_STOP), CPaneButtons::Glyph::Stop, true}});
    // The buttons ask the pane whether they are lit each time they paint, so a repaint is enough
    // to update them.
    m_buttons->SetLitTest([this](int id) { return IsButtonLit(id); });
    m_buttons->SetHoverHandler([](int id) {
        if (CMainFrame* frame = CMainFrame::Get()) {
            // Pointing at any other id puts IDS_READY in the status bar.
            const UINT text = id == static_cast<int>(ID_SAVE_IMAGE)          ? IDS_SAVE_IMAGE_HINT
                              : id == static_cast<int>(ID_START_SUPERVISION) ? IDS_START_HINT
                              : id == static_cast<int>(ID_MONITOR_STOP)      ? IDS_STOP_HINT
                                                                             : IDS_READY;
            frame->SetStatusText(qm::LoadString(text));
        }
    });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kStartTimerId);
    // A right-button press on the capture window does not reach the pane, so the pane binds it
    // there too and opens the same menu.
    m_captureWnd->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) { OnRightDown(event); });
}

CVideoPaneDlg::~CVideoPaneDlg() {
    // The timer is stopped first, so no count-down tick reaches a pane that is being destroyed.
    m_startTimer.Stop();
    m_messages.Release();
}

void CVideoPaneDlg::ReleaseCamera() {
    m_startTimer.Stop();
    // Clearing the count-down stops the Start button's blinking.
    m_startCountdown = 0;
    m_messages.Release();
    if (m_captureWnd) {
        // After this the pointer is null, so later layout, menus and commands leave the capture
        // window alone.
        m_captureWnd->Destroy();
        m_captureWnd = nullptr;
    }
}

bool CVideoPaneDlg::IsMonitoring() const {
    const CCaptureSettings* settings = m_captureWnd ? m_captureWnd->GetConfig() : nullptr;
    return settings && settings->m_pDoc && settings->m_pDoc->IsMonitoring();
}

bool CVideoPaneDlg::IsButtonLit(int id) const {
    const bool running = IsMonitoring();
    if (id == static_cast<int>(ID_START_SUPERVISION)) {
        // During a count-down, Start is lit on odd counts and dark on even ones, so it blinks once
        // per two ticks. Stop is lit only while nothing runs, and the snapshot button is never
        // lit.
        return running || (m_startCountdown > 0 && m_startCountdown % 2 == 1);
    }
    return id == static_cast<int>(ID_MONITOR_STOP) && !running;
}

void CVideoPaneDlg::RepaintStartStop() {
    m_buttons->RefreshButton(ID_START_SUPERVISION);
    m_buttons->RefreshButton(ID_MONITOR_STOP);
}

void CVideoPaneDlg::StartNow() {
    const CCaptureSettings* settings = m_captureWnd ? m_captureWnd->GetConfig() : nullptr;
    if (settings && settings->m_pDoc) {
        settings->m_pDoc->ActionHandler().Start();
    }
    RepaintStartStop();
}

// A new Start during a count-down begins it again from the full delay.
void CVideoPaneDlg::OnStartSupervision(wxCommandEvent&) {
    const CCaptureSettings* settings = m_captureWnd ? m_captureWnd->GetConfig() : nullptr;
    const int delay = settings ? settings->m_startDelay : 0;
    if (delay > 0) {
        // The count is in timer ticks, two per unit of m_startDelay: a delay of 3 gives 6.
        m_startCountdown = 2 * delay;
        m_startTimer.Start(kStartTickMs);
        return;
    }
    StartNow();
}

void CVideoPaneDlg::OnTimer() {
    // From 6, ticks with 6 down to 1 only repaint Start. The seventh tick sees 0, stops the timer
    // and starts supervision.
    const int before = m_startCountdown--;
    if (before > 0) {
        m_buttons->RefreshButton(ID_START_SUPERVISION);
        return;
    }
    m_startCountdown = 0;
    m_startTimer.Stop();
    StartNow();
}

void CVideoPaneDlg::OnStopSupervision(wxCommandEvent&) {
    // Stop also cancels a count-down that has not yet started supervision.
    m_startCountdown = 0;
    m_startTimer.Stop();
    const CCaptureSettings* settings = m_captureWnd ? m_captureWnd->GetConfig() : nullptr;
    if (settings && settings->m_pDoc) {
        settings->m_pDoc->ActionHandler().Stop();
    }
    RepaintStartStop();
}

// A snapshot the camera cannot give says why in the message pane, in the camera window's words.
// While the device is away the window keeps its last picture, which is not the current one.
void CVideoPaneDlg::OnSaveImage(wxCommandEvent&) {
    const CCaptureSettings* settings = m_captureWnd ? m_captureWnd->GetConfig() : nullptr;
    if (!settings || !settings->m_pDoc) {
        return;
    }
    // The camera window is asked for an entry only while its source is open and no device is
    // awaited. A null entry from either path ends in the status-bar message.
    CImageEntry* record = m_captureWnd->IsSourceOpen() && !m_captureWnd->IsAwaitingDevice()
                              ? m_captureWnd->NewImageEntry(EVT_SNAPSHOT, 0)
                              : nullptr;
    if (record) {
        settings->m_pDoc->ActionHandler().ProcessImage(record);
        return;
    }
    if (CMainFrame* frame = CMainFrame::Get()) {
        frame->SetStatusText(
            qm::FormatString(IDS_SNAPSHOT_NOT_SAVED, m_captureWnd->GetNoPictureReason().c_str()));
    }
}

LRESULT CVideoPaneDlg::OnCommandMessage(WPARAM wParam, LPARAM) {
    // The message's wParam is the command id. Going through ProcessWindowEvent runs TryBefore and
    // the event table, just as a menu command would.
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(wParam));
    command.SetEventObject(this);
    ProcessWindowEvent(command);
    return 0;
}

void CVideoPaneDlg::OnSize(wxSizeEvent& event) {
    event.Skip();
    LayOut(GetClientSize());
}

// The video keeps the image's aspect ratio; a pane too low for the buttons gives the video the
// whole height and leaves the buttons below the visible area.
void CVideoPaneDlg::LayOut(const wxSize& client) {
    if (!m_captureWnd || client.x <= 0 || client.y <= 0) {
        return;
    }
    const int imageHeight = m_captureWnd->GetImageHeight();
    // An image with no height uses kDefaultAspect, so there is never a division by zero.
    const double aspect = imageHeight != 0
                              ? static_cast<double>(m_captureWnd->GetImageWidth()) / imageHeight
                              : kDefaultAspect;
    // A pane no taller than the button row gives the whole height to the video.
    const int row = client.y <= kButtonRowHeight ? 0 : kButtonRowHeight;
    int width = client.x;
    const int height = client.y - row;
    // Example: a 640 by 480 image (aspect 1.33) with 400 by 200 left for the video. 400/200 = 2 is
    // wider than 1.33, so the width becomes 266 and the video height 199.
    if (height > 0 && static_cast<double>(width) / height > aspect) {
        width = static_cast<int>(height * aspect);
    }
    const int videoHeight = static_cast<int>(width / aspect);
    // The buttons keep their x and width; only their top follows the video's height.
    m_buttons->SetSize(m_buttons->GetPosition().x, videoHeight + kButtonTopGap,
                       m_buttons->GetSize().x, kButtonHeight);
    m_captureWnd->SetSize(0, 0, width, videoHeight);
    m_captureWnd->Refresh();
    Refresh(true);
}

// The pane's own menu carries aliases; its table goes by the commands' numbers.
bool CVideoPaneDlg::TryBefore(wxEvent& event) {
    TakeCommandAlias(event);
    return wxPanel::TryBefore(event);
}

void CVideoPaneDlg::OnRightDown(wxMouseEvent&) {
    wxMenu menu;
    qm::gui::AppendPaneMenuItems(menu, m_dock, *this);
    const CCaptureSettings* settings = m_captureWnd ? m_captureWnd->GetConfig() : nullptr;
    // This source type changes only the label of the overlay item, not its command.
    const bool directShow = settings && settings->m_sourceType == 2;
    menu.AppendCheckItem(MenuIdOf(ID_OVERLAY),
                         qm::LoadString(directShow ? IDS_DIRECTX_RENDERER : IDS_MENU_OVERLAY));
    // With no capture window the item stays unchecked and enabled, and OnOverlay then does
    // nothing.
    if (m_captureWnd) {
        menu.Check(MenuIdOf(ID_OVERLAY), m_captureWnd->IsPreviewing() != FALSE);
        menu.Enable(MenuIdOf(ID_OVERLAY), m_captureWnd->CanPreview() != FALSE);
    }
    PopupMenuHeld(*this, menu, wxDefaultPosition);
}

void CVideoPaneDlg::OnDetachWindow(wxCommandEvent&) {
    if (m_dock) {
        qm::gui::TogglePaneFloating(*m_dock, *this);
    }
}

void CVideoPaneDlg::OnAlwaysOnTop(wxCommandEvent&) {
    qm::gui::TogglePaneOnTop(*this);
}

void CVideoPaneDlg::FloatAtImageSize(int divisor) {
    if (!m_dock || !m_captureWnd) {
        return;
    }
    qm::gui::FloatPaneAtPictureSize(*m_dock, *this, m_captureWnd->GetImageWidth(),
                                    m_captureWnd->GetImageHeight(), divisor, kButtonRowHeight,
                                    m_floatPlace);
    m_captureWnd->Refresh();
}

void CVideoPaneDlg::OnSizeFull(wxCommandEvent&) {
    // Divisor 1 floats the pane at the image's own size, and 2 at half of it.
    FloatAtImageSize(1);
}

void CVideoPaneDlg::OnSizeHalf(wxCommandEvent&) {
    FloatAtImageSize(2);
}

void CVideoPaneDlg::OnFullScreen(wxCommandEvent&) {
    if (m_dock) {
        qm::gui::FloatPaneFullScreen(*m_dock, *this, m_floatPlace);
    }
}

void CVideoPaneDlg::OnOverlay(wxCommandEvent&) {
    if (m_captureWnd) {
        // Shows the busy cursor while the preview is switched on or off.
        wxBusyCursor wait;
        m_captureWnd->SetPreview(m_captureWnd->IsPreviewing() ? FALSE : TRUE);
    }
}
