/*
 * Runs the multiview window, a borderless frame shaped as the union of camera cells, each painted
 * with its camera's current frame. Reload reads the layout, keeps only cells whose camera is open,
 * then sizes and shapes the window. It shows the window only when some cell lies inside it. Every
 * UM_NEWIMAGE repaints a shown window. The first instance made is what Get returns until it is
 * destroyed. A left drag moves the window, the right-click menu toggles stay-on-top or minimises
 * it, and KeepClearOf moves it off another window.
 */
#include "shell/gui/multi_view_dlg.h"

#include "engine/app_services.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/gui/string_text.h"
#include "platform/window_messages.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/shell_ids.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/region.h>

wxBEGIN_EVENT_TABLE(CMultiViewDlg, wxFrame)
    EVT_USER_MESSAGE(UM_NEWIMAGE, CMultiViewDlg::OnNewImage)
wxEND_EVENT_TABLE()

namespace {

constexpr char kWindowTitle[] = "MultiView";
// Id of the popup's minimise item, matched in OnMenu.
constexpr int kMinimizeCommand = 1011;

CMultiViewDlg* g_multiView = nullptr;

// Turns edges into position and size, clamping a negative width or height to 0: left 10 and right
// 4 give width 0.
wxRect ToWxRect(const RECT& rect) {
    return wxRect(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                  std::max<LONG>(0, rect.bottom - rect.top));
}

} // namespace

CQuillmereDoc* FindOpenCamera(const std::string& path) {
    for (CQuillmereDoc* doc = CAppServices::GetFirstDocument(); doc;
         doc = CAppServices::GetNextDocument(doc)) {
        // Paths are compared as whole strings.
        if (doc->GetPathName() == path) {
            return doc;
        }
    }
    return nullptr;
}

void DrawCameraFrame(wxDC& dc, const CQuillmereDoc* camera, const wxRect& cell,
                     const wxRect& clip) {
    const CCaptureWnd* window = camera ? camera->Records().GetCaptureWnd() : nullptr;
    const CImage* frame = window ? window->GetCurrentImage() : nullptr;
    // Only the part of the cell inside clip is drawn; nothing is drawn when that part is empty.
    const wxRect visible = cell.Intersect(clip);
    if (!frame || frame->GetWidth() <= 0 || frame->GetHeight() <= 0 || visible.IsEmpty()) {
        return;
    }
    const wxBitmap bitmap = frame->MakeBitmap();
    if (!bitmap.IsOk()) {
        return;
    }
    // The clip is set while the old origin still applies, so it is in window coordinates.
    dc.SetClippingRegion(visible);
    const wxPoint origin = dc.GetDeviceOrigin();
    double scaleX = 1.0;
    double scaleY = 1.0;
    dc.GetUserScale(&scaleX, &scaleY);
    // The frame is scaled by the device context instead of by resizing the bitmap. The origin
    // moves to the cell's corner and the scale maps frame pixels to cell pixels: a 640x480 frame
    // in a 320x240 cell gives 0.5 each way. The saved origin and scale are restored afterwards for
    // the next cell.
    dc.SetDeviceOrigin(origin.x + cell.x, origin.y + cell.y);
    dc.SetUserScale(static_cast<double>(cell.width) / frame->GetWidth(),
                    static_cast<double>(cell.height) / frame->GetHeight());
    dc.DrawBitmap(bitmap, 0, 0);
    dc.SetUserScale(scaleX, scaleY);
    dc.SetDeviceOrigin(origin.x, origin.y);
    dc.DestroyClippingRegion();
}

CMultiViewDlg::CMultiViewDlg()
    : wxFrame(nullptr, wxID_ANY, kWindowTitle, wxDefaultPosition, wxSize(320, 240),
              wxFRAME_SHAPED | wxBORDER_NONE | wxFRAME_NO_TASKBAR) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CMultiViewDlg::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CMultiViewDlg::OnLButtonDown, this);
    Bind(wxEVT_LEFT_UP, &CMultiViewDlg::OnLButtonUp, this);
    Bind(wxEVT_MOTION, &CMultiViewDlg::OnMouseMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMultiViewDlg::OnCaptureLost, this);
    Bind(wxEVT_RIGHT_DOWN, &CMultiViewDlg::OnRButtonDown, this);
    Bind(wxEVT_MENU, &CMultiViewDlg::OnMenu, this);
    Bind(wxEVT_ICONIZE, &CMultiViewDlg::OnIconize, this);
    // Only the first instance becomes the one Get returns; later ones do not replace it.
    if (!g_multiView) {
        g_multiView = this;
    }
}

CMultiViewDlg::~CMultiViewDlg() {
    m_messages.Release();
    if (g_multiView == this) {
        g_multiView = nullptr;
    }
}

CMultiViewDlg* CMultiViewDlg::Get() {
    return g_multiView;
}

void CMultiViewDlg::Reload() {
    SetTitle(kWindowTitle);
    // The lists start empty, so a disabled layout or one without a rectangle leaves no cells.
    m_cells.clear();
    m_paths.clear();
    const MultiviewLayout layout = ReadMultiviewLayout();
    m_enabled = layout.enabled;
    if (m_enabled && layout.hasRect) {
        // An empty or inverted rectangle (Apply with no camera) never sizes the window below 1.
        const wxRect box = ToWxRect(layout.rect);
        SetSize(box.x, box.y, std::max(1, box.width), std::max(1, box.height));
        // A camera not open now keeps its cell in the list, for when it is open again.
        for (const MultiviewCell& cell : layout.cells) {
            if (!FindOpenCamera(cell.path)) {
                continue;
            }
            m_paths.push_back(cell.path);
            m_cells.push_back(ToWxRect(cell.rect));
        }
    }
    wxRegion shape;
    // Each cell is cut to the client area, so a cell wholly outside the window adds nothing to the
    // shape.
    const wxRect client(wxPoint(0, 0), GetClientSize());
    for (const wxRect& cell : m_cells) {
        const wxRect inside = cell.Intersect(client);
        if (!inside.IsEmpty()) {
            shape.Union(inside);
        }
    }
    // wx takes an empty region for "no shape", which would show the whole window.
    if (!m_enabled || shape.IsEmpty()) {
        Hide();
        return;
    }
    // Applying the layout also brings back a minimised window.
    Show();
    Iconize(false);
    // The task bar entry that OnMinimize added is removed again.
    SetWindowStyleFlag(GetWindowStyleFlag() | wxFRAME_NO_TASKBAR);
    SetShape(shape);
    Refresh(false);
}

LRESULT CMultiViewDlg::OnNewImage(WPARAM, LPARAM) {
    if (IsShown()) {
        Refresh(false);
    }
    return 0;
}

void CMultiViewDlg::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxRect client(wxPoint(0, 0), GetClientSize());
    for (size_t n = 0; n < m_cells.size(); ++n) {
        DrawCameraFrame(dc, FindOpenCamera(m_paths[n]), m_cells[n], client);
    }
}

void CMultiViewDlg::OnLButtonDown(wxMouseEvent& event) {
    m_dragging = true;
    // The cursor's offset from the window corner, in screen coordinates, keeps the grabbed point
    // under the cursor while moving.
    m_dragOffset = ClientToScreen(event.GetPosition()) - GetPosition();
    if (!HasCapture()) {
        // Holding the capture keeps motion events coming while the cursor is outside the shaped
        // cells.
        CaptureMouse();
    }
}

void CMultiViewDlg::OnLButtonUp(wxMouseEvent& event) {
    event.Skip();
    m_dragging = false;
    if (HasCapture()) {
        ReleaseMouse();
    }
}

void CMultiViewDlg::OnMouseMove(wxMouseEvent& event) {
    event.Skip();
    // The window moves only while the drag flag is set and the left button is still down.
    if (m_dragging && event.LeftIsDown()) {
        Move(ClientToScreen(event.GetPosition()) - m_dragOffset);
    }
}

void CMultiViewDlg::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // Losing the capture ends the drag, so later movement without a new press leaves the window
    // where it is.
    m_dragging = false;
}

void CMultiViewDlg::OnRButtonDown(wxMouseEvent& event) {
    Raise();
    wxMenu menu;
    menu.AppendCheckItem(MenuIdOf(ID_ALWAYS_ON_TOP), qm::gui::LoadText(IDS_MENU_ALWAYS_ON_TOP))
        ->Check(m_alwaysOnTop);
    menu.Append(kMinimizeCommand, qm::gui::LoadText(IDS_MENU_MINIMIZE));
    PopupMenuHeld(*this, menu, event.GetPosition());
}

void CMultiViewDlg::OnMenu(wxCommandEvent& event) {
    if (event.GetId() == MenuIdOf(ID_ALWAYS_ON_TOP)) {
        OnAlwaysOnTop();
    } else if (event.GetId() == kMinimizeCommand) {
        OnMinimize();
    } else {
        // Other ids are skipped so other handlers can take them.
        event.Skip();
    }
}

void CMultiViewDlg::OnAlwaysOnTop() {
    m_alwaysOnTop = !m_alwaysOnTop;
    const long style = GetWindowStyleFlag();
    // Each call flips the flag and sets or clears the stay-on-top style to match.
    SetWindowStyleFlag(m_alwaysOnTop ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP);
}

// The window has no entry in the task bar, and a minimised window without one could not be
// brought back: while minimised it has one.
void CMultiViewDlg::OnMinimize() {
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxFRAME_NO_TASKBAR);
    Iconize(true);
}

void CMultiViewDlg::OnIconize(wxIconizeEvent& event) {
    event.Skip();
    if (!event.IsIconized()) {
        // On restore the task bar entry that OnMinimize added is removed again.
        SetWindowStyleFlag(GetWindowStyleFlag() | wxFRAME_NO_TASKBAR);
    }
}

void CMultiViewDlg::KeepClearOf(const wxRect& other) {
    // Nothing moves while the window is hidden or does not overlap other.
    if (!IsShown() || !GetScreenRect().Intersects(other)) {
        return;
    }
    const wxRect screen = wxDisplay(this).GetClientArea();
    const wxSize size = GetSize();
    // Candidates are tried in order: right of other, below it, left of it, then above it. The
    // first that fits wholly in the display's client area wins; otherwise the window stays.
    // Example: other spanning x 100 to 499 gives the right candidate x 500.
    const wxPoint beside[] = {{other.GetRight() + 1, GetPosition().y},
                              {GetPosition().x, other.GetBottom() + 1},
                              {other.GetLeft() - size.x, GetPosition().y},
                              {GetPosition().x, other.GetTop() - size.y}};
    for (const wxPoint& place : beside) {
        if (screen.Contains(wxRect(place, size))) {
            Move(place);
            return;
        }
    }
}
