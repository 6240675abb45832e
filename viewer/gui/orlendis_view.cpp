/*
 * Shows one camera's live picture in the main frame. OnCreate puts a canvas in the frame and
 * starts a fetcher that posts UM_FETCHDONE to the canvas, and the canvas hands each message to
 * OnDownloadDone. Each completion loads the picture, updates the counters and starts one of two
 * one-shot timers, whose tick asks for the next picture, so at most one fetch loop runs. zoom and
 * fitState decide when the frame is resized to the zoomed picture; zoom 0 means the user sized the
 * window. The connection bar writes into the document through OnConnectionChanged, which
 * updatingBar silences while the view writes the bar itself.
 */
#include "viewer/gui/orlendis_view.h"

#include "imaging/image_type.h"
#include "platform/gui/string_text.h"
#include "platform/string_table.h"
#include "viewer/frame_request.h"
#include "viewer/gui/main_frame.h"
#include "viewer/gui/orlendis_doc.h"
#include "viewer/viewer_ids.h"

#include <algorithm>
#include <cmath>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

wxIMPLEMENT_DYNAMIC_CLASS(COrlendisView, wxView);

namespace {

// One factory is shared by SetTransferFactory and every view's OnCreate; a change reaches only
// fetchers made after it.
qm::FrameTransferFactory& TransferFactory() {
    static qm::FrameTransferFactory factory;
    return factory;
}

// Indexed by menu id minus ID_ZOOM_25, so the five zoom ids must be consecutive and in this order.
constexpr float kZooms[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
// Room left and right of the status text, in pixels.
constexpr int kTextMargin = 4;

CMainFrame* MainFrameOf(const wxView& view) {
    return dynamic_cast<CMainFrame*>(view.GetFrame());
}

// Printing draws the view's picture scaled to the page as the window shows it.
class COrlendisPrintout : public wxDocPrintout {
public:
    explicit COrlendisPrintout(COrlendisView* view) : wxDocPrintout(view), m_view(view) {}

    bool OnPrintPage(int page) override {
        if (page != 1 || !GetDC()) {
            return false;
        }
        // Without a canvas a 1×1 area is fitted, and OnDraw then uses the DC's own size.
        wxSize client = m_view->GetCanvas() ? m_view->GetCanvas()->GetClientSize() : wxSize(1, 1);
        FitThisSizeToPage(client);
        m_view->OnDraw(GetDC());
        return true;
    }

private:
    COrlendisView* m_view;
};

} // namespace

wxBEGIN_EVENT_TABLE(COrlendisCanvas, wxWindow)
    EVT_USER_MESSAGE(UM_FETCHDONE, COrlendisCanvas::OnFetchDone)
    EVT_PAINT(COrlendisCanvas::OnPaint)
    EVT_SIZE(COrlendisCanvas::OnSize)
    EVT_LEFT_DOWN(COrlendisCanvas::OnLButtonDown)
    EVT_LEFT_DCLICK(COrlendisCanvas::OnLButtonDblClk)
    EVT_CONTEXT_MENU(COrlendisCanvas::OnContextMenu)
wxEND_EVENT_TABLE()

COrlendisCanvas::COrlendisCanvas(COrlendisView& view, wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(320, 240), wxFULL_REPAINT_ON_RESIZE),
      m_view(view) {
    // The paint handler covers the whole area itself, by stretching the picture or clearing to
    // white, so no separate background erase is wanted.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

// The fetch thread's completion arrives here as a window message and goes straight to the view.
LRESULT COrlendisCanvas::OnFetchDone(WPARAM wParam, LPARAM lParam) {
    return m_view.OnDownloadDone(wParam, lParam);
}

void COrlendisCanvas::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    m_view.OnDraw(&dc);
}

void COrlendisCanvas::OnSize(wxSizeEvent& event) {
    // Skip first so the default layout runs before the view decides whether a user resize frees
    // the zoom.
    event.Skip();
    m_view.OnViewSized();
}

void COrlendisCanvas::OnLButtonDown(wxMouseEvent& event) {
    event.Skip();
    if (CMainFrame* frame = MainFrameOf(m_view)) {
        // Dragging the picture moves the whole frame; the drag starts from the press point in
        // screen coordinates.
        frame->BeginMoveDrag(ClientToScreen(event.GetPosition()));
    }
}

void COrlendisCanvas::OnLButtonDblClk(wxMouseEvent&) {
    if (wxFrame* frame = dynamic_cast<wxFrame*>(m_view.GetFrame())) {
        frame->Maximize(!frame->IsMaximized());
    }
}

void COrlendisCanvas::OnContextMenu(wxContextMenuEvent& event) {
    CMainFrame* frame = MainFrameOf(m_view);
    if (!frame) {
        return;
    }
    std::unique_ptr<wxMenu> menu = frame->MakeContextMenu();
    wxPoint at = event.GetPosition();
    // A menu called up from the keyboard comes with wxDefaultPosition, which is passed on so wx
    // places it; a mouse position is in screen coordinates and must be made client-relative to the
    // frame.
    frame->PopupMenu(menu.get(),
                     at == wxDefaultPosition ? wxDefaultPosition : frame->ScreenToClient(at));
}

wxBEGIN_EVENT_TABLE(COrlendisView, wxView)
    EVT_MENU_RANGE(ID_ZOOM_25, ID_ZOOM_400, COrlendisView::OnZoom)
    EVT_UPDATE_UI_RANGE(ID_ZOOM_25, ID_ZOOM_400, COrlendisView::OnUpdateZoom)
    EVT_MENU(ID_ALWAYS_ON_TOP, COrlendisView::OnAlwaysOnTop)
    EVT_UPDATE_UI(ID_ALWAYS_ON_TOP, COrlendisView::OnUpdateAlwaysOnTop)
    EVT_MENU(ID_VIEW_TITLEBAR, COrlendisView::OnViewTitleBar)
    EVT_UPDATE_UI(ID_VIEW_TITLEBAR, COrlendisView::OnUpdateViewTitleBar)
wxEND_EVENT_TABLE()

void COrlendisView::SetTransferFactory(qm::FrameTransferFactory factory) {
    // Views already made keep the fetcher they were built with; only later OnCreate calls use the
    // new factory.
    TransferFactory() = std::move(factory);
}

COrlendisView::COrlendisView() : statusText(qm::LoadString(IDS_LOADING)) {
    ResetCounters();
    // Both timers report to the view, and the single OnTimer handler below serves either one.
    m_fetchTimer.SetOwner(this);
    m_pauseTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &COrlendisView::OnTimer, this);
}

COrlendisView::~COrlendisView() {
    // Timers stop first: a tick would call SetFetchState, which uses fetchThread.
    m_fetchTimer.Stop();
    m_pauseTimer.Stop();
    fetchThread.reset();
}

COrlendisDoc* COrlendisView::GetDocument() const {
    return static_cast<COrlendisDoc*>(wxView::GetDocument());
}

bool COrlendisView::OnCreate(wxDocument* doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) {
        return false;
    }
    // The view lives only in the app's top window, and creation fails when that is not a
    // CMainFrame.
    CMainFrame* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
    if (!frame) {
        return false;
    }
    SetFrame(frame);
    m_canvas = new COrlendisCanvas(*this, frame);
    frame->SetViewWindow(m_canvas);
    // The fetcher posts its completions to the canvas's message target under UM_FETCHDONE.
    fetchThread = std::make_unique<qm::FrameFetcher>(m_canvas->GetSafeHwnd(), UM_FETCHDONE,
                                                     TransferFactory());
    Activate(true);
    return true;
}

bool COrlendisView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow)) {
        return false;
    }
    // Fetching stops before the canvas goes, so no completion is pending for it.
    SetFetchState(qm::FrameFetcher::kStopped);
    Activate(false);
    if (m_canvas) {
        // No message of the fetch thread may reach the view once it is going.
        m_canvas->ReleaseHandle();
        if (CMainFrame* frame = MainFrameOf(*this)) {
            // The frame drops its pointer before the canvas may be destroyed.
            frame->SetViewWindow(nullptr);
        }
        if (deleteWindow) {
            m_canvas->Destroy();
        }
        // Null from here on, so OnDraw, Refresh and the fit code skip the canvas.
        m_canvas = nullptr;
    }
    return true;
}

void COrlendisView::OnUpdate(wxView* sender, wxObject* hint) {
    wxView::OnUpdate(sender, hint);
    // Every document change, including the one a new document sends, restarts the connection as on
    // first showing.
    OnInitialUpdate();
}

void COrlendisView::OnInitialUpdate() {
    if (m_canvas) {
        m_canvas->Refresh(false);
    }
    if (CMainFrame* frame = MainFrameOf(*this)) {
        // The frame's writes to the bar raise change notifications; this flag keeps
        // OnConnectionChanged from copying them back and marking the document modified.
        updatingBar = true;
        frame->UpdateBarFromDocument(*GetDocument());
        updatingBar = false;
    }
    SetFetchState(qm::FrameFetcher::kStopped);
    // The first completion after this turns 1 into 2 without fitting; from the second good frame
    // the frame is fitted to the zoomed picture.
    fitState = 1;
    SetFetchState(qm::FrameFetcher::kIdle);
    SetFetchState(qm::FrameFetcher::kFetching);
}

void COrlendisView::SetFetchState(int state) {
    if (!fetchThread) {
        return;
    }
    requestedState = state;
    switch (state) {
    case qm::FrameFetcher::kStopped:
        m_fetchTimer.Stop();
        m_pauseTimer.Stop();
        fetchThread->Stop();
        break;
    case qm::FrameFetcher::kIdle:
        fetchThread->Start();
        break;
    case qm::FrameFetcher::kFetching: {
        COrlendisDoc* doc = GetDocument();
        std::optional<std::string> url =
            doc ? qm::FrameUrl(doc->server, doc->cameraNumber, doc->password) : std::nullopt;
        // A server that is not a plain address gets no request; the loop goes on as after a
        // failed fetch, so a corrected server is picked up.
        fetchThread->Fetch(url.value_or(std::string()));
        break;
    }
    default:
        break;
    }
}

LRESULT COrlendisView::OnDownloadDone(WPARAM, LPARAM) {
    // With no result waiting the message is ignored, and no next fetch is scheduled from it.
    std::optional<qm::FetchResult> result = fetchThread ? fetchThread->TakeResult() : std::nullopt;
    if (!result) {
        return 0;
    }
    // A transfer that worked but whose bytes do not load as a valid picture counts as a failure
    // with its own text.
    bool good = result->good && LoadFetchedPicture();
    if (result->good && !good) {
        result->errorText = qm::LoadString(IDS_NOT_A_PICTURE);
    }
    if (good) {
        // fitState stays 2 while the client already matches, so each good frame checks the fit
        // again; a resize sets it to 0 and ends automatic fitting.
        if (zoom != 0 && fitState == 2) {
            FitFrameToImage(zoom, static_cast<int>(image->GetWidth() * zoom),
                            static_cast<int>(image->GetHeight() * zoom));
        }
        if (m_canvas) {
            m_canvas->Refresh(false);
        }
    } else if (HasPicture() || result->errorText != statusText) {
        if (!result->errorText.empty()) {
            statusText = result->errorText;
        }
        image.reset();
        if (m_canvas) {
            m_canvas->Refresh(true);
        }
    }
    if (fitState == 1) {
        fitState = 2;
    }
    // failureCount counts failures since the last good frame, while frameCount counts good frames
    // since ResetCounters.
    FetchAfterCompletion(good);
    if (good) {
        failureCount = 0;
        ++frameCount;
    } else {
        ++failureCount;
    }
    ShowCounters();
    return 0;
}

bool COrlendisView::LoadFetchedPicture() {
    int fd = fetchThread->FileDescriptor();
    // Through the descriptor the fetch thread wrote: the file has no name any more.
    auto picture = std::make_unique<CImage>();
    // The JPEG type is forced; a negative descriptor means there is no file to read.
    if (fd < 0 || !picture->Load("/proc/self/fd/" + std::to_string(fd), kImageTypeJpg) ||
        !picture->IsValid()) {
        return false;
    }
    image = std::move(picture);
    return true;
}

// A server that fails is asked again at the slider's pace too, but never more than once a
// second: at the fastest settings a refused connection would otherwise be retried twenty times
// a second.
void COrlendisView::FetchAfterCompletion(bool good) {
    COrlendisDoc* doc = GetDocument();
    // Without a document the fastest rate is assumed.
    int rate = doc ? doc->rate : qm::OrlendisDocData::kMaxRate;
    if (good && rate >= qm::OrlendisDocData::kMaxRate) {
        m_nextFetchDelayMs = kRate100PauseMs;
        m_pauseTimer.StartOnce(m_nextFetchDelayMs);
        return;
    }
    // Example: rate 95 gives 10000 − 9500 = 500 ms; after a failure this is raised to 1000 ms.
    m_nextFetchDelayMs = kSlowestIntervalMs - std::min(rate, qm::OrlendisDocData::kMaxRate) * 100;
    if (!good) {
        m_nextFetchDelayMs = std::max(m_nextFetchDelayMs, kRetryAfterFailureMs);
    }
    m_fetchTimer.StartOnce(m_nextFetchDelayMs);
}

void COrlendisView::OnTimer(wxTimerEvent&) {
    // Either timer may have fired; stopping both leaves nothing else pending before the next
    // request.
    m_fetchTimer.Stop();
    m_pauseTimer.Stop();
    SetFetchState(qm::FrameFetcher::kFetching);
}

void COrlendisView::ResetCounters() {
    // Second resolution: 30 frames after 4 s show 7.5 frames per second.
    counterStart = std::time(nullptr);
    frameCount = 0;
    failureCount = 0;
}

void COrlendisView::ShowCounters() {
    std::time_t elapsed = std::time(nullptr) - counterStart;
    // Within the first second there is no rate to tell yet.
    double fps = elapsed > 0 ? frameCount / static_cast<double>(elapsed) : 0.0;
    std::string text =
        failureCount == 0 ? qm::FormatString(IDS_FRAME_COUNT, frameCount, fps)
                          : qm::FormatString(IDS_FRAME_COUNT_FAILED, frameCount, fps, failureCount);
    if (CMainFrame* frame = MainFrameOf(*this)) {
        frame->SetStatusText(wxString::FromUTF8(text), 0);
    }
}

void COrlendisView::OnDraw(wxDC* dc) {
    wxSize client = m_canvas ? m_canvas->GetClientSize() : dc->GetSize();
    if (HasPicture()) {
        // The whole picture is stretched over the whole client area, so the zoom fit is what keeps
        // its proportions.
        image->Stretch(dc, 0, 0, client.x, client.y, 0, 0, image->GetWidth(), image->GetHeight());
        return;
    }
    dc->SetBackground(*wxWHITE_BRUSH);
    dc->Clear();
    wxString text = wxString::FromUTF8(statusText);
    // Line breaks become blanks so WrapLines, which breaks only at blanks, decides where lines
    // end; Trim drops the trailing blanks.
    text.Replace("\n", " ");
    text.Trim();
    // A window shrunk to a small picture still shows the whole text, in centred lines.
    std::vector<wxString> lines = WrapLines(*dc, text, client.x - 2 * kTextMargin);
    const int lineHeight = dc->GetCharHeight();
    // Centred as a block: a client height of 240 with three 16-pixel lines starts at 96; each line
    // is centred by its own width.
    int y = (client.y - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const wxString& line : lines) {
        dc->DrawText(line, (client.x - dc->GetTextExtent(line).x) / 2, y);
        y += lineHeight;
    }
}

// Words go on a line while it fits; a word wider than the whole line stands alone.
std::vector<wxString> COrlendisView::WrapLines(wxDC& dc, const wxString& text, int width) {
    std::vector<wxString> lines;
    wxString line;
    // The '\0' escape lets no character escape a blank.
    for (const wxString& word : wxSplit(text, ' ', '\0')) {
        const wxString longer = line.empty() ? word : line + " " + word;
        // A word goes onto an empty line even if it is too wide, so no word is ever split and no
        // empty line is pushed for it.
        if (!line.empty() && dc.GetTextExtent(longer).x > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is always added, so the result has at least one line.
    lines.push_back(line);
    return lines;
}

void COrlendisView::OnChangeFilename() {
    wxFrame* frame = dynamic_cast<wxFrame*>(GetFrame());
    COrlendisDoc* doc = GetDocument();
    if (!frame || !doc) {
        return;
    }
    wxString title = qm::gui::LoadText(AFX_IDS_APP_TITLE);
    // Only a document read from or saved to a file shows its name, as "name.olv - " before the
    // program's title; a new one shows the title alone.
    if (doc->GetDocumentSaved() && !doc->GetFilename().empty()) {
        title = wxFileNameFromPath(doc->GetFilename()) + " - " + title;
    }
    frame->SetTitle(title);
}

wxPrintout* COrlendisView::OnCreatePrintout() {
    return new COrlendisPrintout(this);
}

void COrlendisView::OnConnectionChanged() {
    // Set while the view itself writes the bar; these echoes are not user changes.
    if (updatingBar) {
        return;
    }
    COrlendisDoc* doc = GetDocument();
    CMainFrame* frame = MainFrameOf(*this);
    if (!doc || !frame) {
        return;
    }
    frame->UpdateDocumentFromBar(*doc);
    doc->SetModifiedFlag();
    // A changed connection starts the frame rate and failure count afresh; the new values take
    // effect at the next scheduled fetch.
    ResetCounters();
}

void COrlendisView::OnRateReleased() {
    OnConnectionChanged();
    // Fetching at once makes a new rate count from now instead of after the old interval, which
    // can be up to 10 s.
    FetchNow();
}

void COrlendisView::FetchNow() {
    // The timers stop even when a fetch is busy; its completion schedules the next one with the
    // new values.
    m_fetchTimer.Stop();
    m_pauseTimer.Stop();
    // A fetch in progress schedules the next with the new values when it completes; a second
    // request now would run two loops side by side.
    if (fetchThread && !fetchThread->IsBusy()) {
        SetFetchState(qm::FrameFetcher::kFetching);
    }
}

void COrlendisView::OnCameraSpin(int delta) {
    COrlendisDoc* doc = GetDocument();
    CMainFrame* frame = MainFrameOf(*this);
    if (!doc || !frame) {
        return;
    }
    // At either end of the range a spin leaves the number as it is.
    doc->cameraNumber = std::clamp(doc->cameraNumber + delta, qm::OrlendisDocData::kMinCamera,
                                   qm::OrlendisDocData::kMaxCamera);
    updatingBar = true;
    frame->SetCameraNumber(doc->cameraNumber);
    updatingBar = false;
    OnConnectionChanged();
    FetchNow();
}

void COrlendisView::OnZoom(wxCommandEvent& event) {
    // The frame is not resized here; the fit happens from the second completion after this, as
    // after a restart.
    zoom = kZooms[event.GetId() - ID_ZOOM_25];
    fitState = 1;
}

void COrlendisView::OnUpdateZoom(wxUpdateUIEvent& event) {
    // Zoom 0 matches no entry, so after a user resize no zoom item is checked.
    event.Check(zoom == kZooms[event.GetId() - ID_ZOOM_25]);
}

void COrlendisView::GetZoomAndClientSize(float& zoomOut, int& width, int& height) const {
    zoomOut = zoom;
    wxSize client = m_canvas ? m_canvas->GetClientSize() : wxSize();
    width = client.x;
    height = client.y;
}

bool COrlendisView::FitFrameToImage(float zoomIn, int width, int height) {
    CMainFrame* frame = MainFrameOf(*this);
    if (!frame || !m_canvas) {
        return false;
    }
    wxSize wanted(width, height);
    // Each attempt adds the client shortfall to the frame: a client of 300×220 wanted at 320×240
    // grows the frame by 20×20. The second attempt covers a layout that changes the client again
    // after the first.
    for (int attempt = 0; attempt < 2 && m_canvas->GetClientSize() != wanted; ++attempt) {
        // 0 ends automatic fitting until OnZoom or OnInitialUpdate sets 1 again, and lets
        // OnViewSized judge later sizes.
        fitState = 0;
        frame->SetSize(frame->GetSize() + (wanted - m_canvas->GetClientSize()));
        frame->Layout();
    }
    // Later sizes are compared with this one to tell a user resize from the fit arriving.
    m_fittedClientSize = wanted;
    if (m_canvas->GetClientSize() == wanted) {
        zoom = zoomIn;
        return true;
    }
    // Under a window manager the new size may come later; it keeps the zoom when it does.
    m_pendingZoom = zoomIn;
    // 0 marks the zoom as free until OnViewSized sees the wanted size and restores m_pendingZoom.
    zoom = 0;
    return false;
}

void COrlendisView::OnViewSized() {
    // The window manager confirms a fit later, and the first layout comes after the view was
    // made: only a size of the user's own, with no fit pending, frees the zoom.
    if (!m_canvas || fitState != 0 || !m_canvas->IsShownOnScreen()) {
        return;
    }
    // Any other size is the user's own, so the zoom is freed and a pending fit is dropped.
    if (m_canvas->GetClientSize() != m_fittedClientSize) {
        zoom = 0;
        m_pendingZoom = 0;
    } else if (m_pendingZoom != 0) {
        zoom = m_pendingZoom;
        m_pendingZoom = 0;
    }
}

void COrlendisView::OnAlwaysOnTop(wxCommandEvent&) {
    if (CMainFrame* frame = MainFrameOf(*this)) {
        // The menu item toggles the frame's topmost state.
        frame->SetTopmost(!frame->IsTopmost());
    }
}

void COrlendisView::OnUpdateAlwaysOnTop(wxUpdateUIEvent& event) {
    CMainFrame* frame = MainFrameOf(*this);
    event.Check(frame && frame->IsTopmost());
}

void COrlendisView::OnViewTitleBar(wxCommandEvent&) {
    CMainFrame* frame = MainFrameOf(*this);
    if (!frame) {
        return;
    }
    float keptZoom = 0;
    int width = 0;
    int height = 0;
    // The title bar changes the client area, so the current zoom and size are taken first and
    // fitted again afterwards; a free zoom of 0 stays free, with the size kept.
    GetZoomAndClientSize(keptZoom, width, height);
    frame->ShowTitle(!frame->HasTitle());
    FitFrameToImage(keptZoom, width, height);
    if (m_canvas) {
        m_canvas->Refresh();
    }
}

void COrlendisView::OnUpdateViewTitleBar(wxUpdateUIEvent& event) {
    CMainFrame* frame = MainFrameOf(*this);
    // The menu check follows whether the frame shows its title bar.
    event.Check(frame && frame->HasTitle());
}
