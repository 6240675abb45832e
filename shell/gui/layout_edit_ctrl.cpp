/*
 * Edits a screen layout as a panel that takes a placeholder's place in a dialog. Rectangles and
 * their documents sit in two parallel vectors, index for index, in virtual coordinates. They are
 * scaled to the surface only to paint and hit-test them, and mouse offsets are scaled back. A drag
 * runs from left-down (BeginDrag, with mouse capture) through each motion (DragTo, which notifies
 * the parent) to left-up or capture loss (EndDrag).
 */
#include "shell/gui/layout_edit_ctrl.h"

#include "platform/gui/message_event.h"
#include "platform/window_messages.h"
#include "shell/gui/multi_view_dlg.h"

#include <algorithm>
#include <cmath>
#include <wx/dcclient.h>

namespace {

const wxColour kEditorColour(192, 100, 100);
const wxColour kSurfaceColour(20, 20, 20);
const wxColour kOutlineColour(128, 128, 128);
constexpr int kCornerRadius = 5;
constexpr int kDotRadius = 3;

// lo wins when the range is empty, so a rectangle larger than the surface stays at its edge.
int Clamp(int value, int lo, int hi) {
    return std::max(lo, std::min(value, hi));
}

// Scales a virtual value to surface pixels, truncating. The product is 64-bit so large values
// cannot overflow, and a range of 0 or less gives 0. 500 of 1000 on a 300-pixel surface gives 150.
int Scale(long long value, long long to, long long from) {
    return from <= 0 ? 0 : static_cast<int>(value * to / from);
}

// A corner zone moves two edges, so each of these tests also accepts both of its corners.
bool MovesLeft(int zone) {
    return zone == CLayoutEditCtrl::kLeft || zone == CLayoutEditCtrl::kTopLeft ||
           zone == CLayoutEditCtrl::kBottomLeft;
}
bool MovesRight(int zone) {
    return zone == CLayoutEditCtrl::kRight || zone == CLayoutEditCtrl::kTopRight ||
           zone == CLayoutEditCtrl::kBottomRight;
}
bool MovesTop(int zone) {
    return zone == CLayoutEditCtrl::kTop || zone == CLayoutEditCtrl::kTopLeft ||
           zone == CLayoutEditCtrl::kTopRight;
}
bool MovesBottom(int zone) {
    return zone == CLayoutEditCtrl::kBottom || zone == CLayoutEditCtrl::kBottomLeft ||
           zone == CLayoutEditCtrl::kBottomRight;
}

} // namespace

CLayoutEditCtrl::CLayoutEditCtrl()
    : m_sizeAll(wxCURSOR_SIZING), m_sizeWE(wxCURSOR_SIZEWE), m_sizeNS(wxCURSOR_SIZENS),
      m_sizeNWSE(wxCURSOR_SIZENWSE), m_sizeNESW(wxCURSOR_SIZENESW) {}

// The virtual size is kept at 1 or more so the later divisions by it never divide by zero. With
// wxBG_STYLE_PAINT, OnPaint paints every pixel itself and no background is erased first.
bool CLayoutEditCtrl::Create(wxWindow* parent, int placeholderId, int virtualWidth,
                             int virtualHeight) {
    wxWindow* placeholder = parent->FindWindow(placeholderId);
    if (!placeholder) {
        return false;
    }
    m_placeholderId = placeholderId;
    placeholder->Hide();
    if (!wxPanel::Create(parent, wxID_ANY, placeholder->GetPosition(), placeholder->GetSize(),
                         wxFULL_REPAINT_ON_RESIZE)) {
        return false;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_virtualWidth = std::max(1, virtualWidth);
    m_virtualHeight = std::max(1, virtualHeight);
    m_dragged = -1;
    Bind(wxEVT_PAINT, &CLayoutEditCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CLayoutEditCtrl::OnLButtonDown, this);
    Bind(wxEVT_LEFT_UP, &CLayoutEditCtrl::OnLButtonUp, this);
    Bind(wxEVT_MOTION, &CLayoutEditCtrl::OnMouseMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CLayoutEditCtrl::OnCaptureLost, this);
    Show();
    return true;
}

// The margin is kEdgeMargin on the left, right and top. The bottom keeps a 13-pixel band for the
// dot, so a 200 by 150 client gives a surface at 7,7 that is 186 by 130.
wxRect CLayoutEditCtrl::GetSurface() const {
    const wxSize size = GetClientSize();
    return wxRect(kEdgeMargin, kEdgeMargin, std::max(0, size.x - 2 * kEdgeMargin),
                  std::max(0, size.y - 20));
}

// Each edge is scaled on its own and the size is taken from the difference, so rectangles that
// share an edge in virtual units also share it on screen. A bad index throws through at().
wxRect CLayoutEditCtrl::SurfaceRect(int index) const {
    const wxRect surface = GetSurface();
    const RECT& v = m_rects.at(index);
    const int left = Scale(v.left, surface.width, m_virtualWidth);
    const int top = Scale(v.top, surface.height, m_virtualHeight);
    const int right = Scale(v.right, surface.width, m_virtualWidth);
    const int bottom = Scale(v.bottom, surface.height, m_virtualHeight);
    return wxRect(surface.x + left, surface.y + top, std::max(0, right - left),
                  std::max(0, bottom - top));
}

// Takes an offset or distance in surface pixels. With the surface at least 1 wide, 93 on a
// 186-pixel surface of a 1920-unit layout gives 960.
int CLayoutEditCtrl::ToVirtualX(int surfaceX) const {
    const int width = std::max(1, GetSurface().width);
    return static_cast<int>(std::lround(static_cast<double>(surfaceX) * m_virtualWidth / width));
}

int CLayoutEditCtrl::ToVirtualY(int surfaceY) const {
    const int height = std::max(1, GetSurface().height);
    return static_cast<int>(std::lround(static_cast<double>(surfaceY) * m_virtualHeight / height));
}

void CLayoutEditCtrl::AddRect(int x, int y, int width, int height, CQuillmereDoc* doc) {
    // Stored as edges; the document goes to the same index, and GetCount relies on the two vectors
    // keeping equal lengths.
    m_rects.push_back(RECT{x, y, x + width, y + height});
    m_docs.push_back(doc);
    Refresh(false);
}

void CLayoutEditCtrl::RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) {
        return;
    }
    m_rects.erase(m_rects.begin() + index);
    m_docs.erase(m_docs.begin() + index);
    // Removing the dragged rectangle ends the drag and releases the mouse.
    if (m_dragged == index) {
        EndDrag();
    }
    Refresh(false);
}

// The last rectangle is painted last and so lies on top, which is why the search runs backwards.
// When resizing is off, any hit moves the rectangle.
int CLayoutEditCtrl::HitTest(const wxPoint& point, int& zone) const {
    for (int i = GetCount() - 1; i >= 0; --i) {
        const wxRect r = SurfaceRect(i);
        if (!r.Contains(point)) {
            continue;
        }
        if (!m_resize) {
            zone = kMove;
            return i;
        }
        const int right = r.x + r.width;
        const int bottom = r.y + r.height;
        const bool nearTop = point.y < r.y + kEdgeMargin;
        const bool nearBottom = point.y > bottom - kEdgeMargin;
        if (point.x < r.x + kEdgeMargin || point.x > right - kEdgeMargin) {
            zone = point.x < r.x + kEdgeMargin ? kLeft : kRight;
            // The arithmetic relies on the enum's order: kLeft 10 plus 3 is kTopLeft 13 and plus 6
            // is kBottomLeft 16, and the same steps from kRight 11 give 14 and 17.
            zone += nearTop ? 3 : nearBottom ? 6 : 0;
        } else {
            zone = nearTop ? kTop : nearBottom ? kBottom : kMove;
        }
        return i;
    }
    zone = kNoZone;
    return -1;
}

// With one rectangle, a click beside it brings its top-left corner there and moves it on.
void CLayoutEditCtrl::BeginDrag(const wxPoint& point) {
    int zone = kNoZone;
    int hit = HitTest(point, zone);
    if (hit < 0 && GetCount() == 1) {
        const wxRect surface = GetSurface();
        RECT& r = m_rects[0];
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        r.left = ToVirtualX(point.x - surface.x);
        r.top = ToVirtualY(point.y - surface.y);
        r.right = r.left + width;
        r.bottom = r.top + height;
        Refresh(false);
        hit = 0;
        zone = kMove;
    }
    if (hit < 0) {
        return;
    }
    // A copy of the rectangle as it was is kept, so each motion is measured from the press and
    // rounding does not build up over many moves.
    m_dragged = hit;
    m_zone = zone;
    m_dragStart = point;
    m_dragOrigin = m_rects[hit];
}

// The cursor is not confined to the surface: the rectangle is held inside it instead, and an
// edge stops 7 pixels before the opposite one.
void CLayoutEditCtrl::DragTo(const wxPoint& point) {
    if (m_dragged < 0) {
        return;
    }
    // The smallest size is kEdgeMargin pixels in virtual units, and at least 1.
    const int dx = ToVirtualX(point.x - m_dragStart.x);
    const int dy = ToVirtualY(point.y - m_dragStart.y);
    const int minWidth = std::max(1, ToVirtualX(kEdgeMargin));
    const int minHeight = std::max(1, ToVirtualY(kEdgeMargin));
    const RECT& o = m_dragOrigin;
    RECT r = o;
    if (m_zone == kMove) {
        const int width = o.right - o.left;
        const int height = o.bottom - o.top;
        // A move keeps the whole rectangle inside the layout. In a 1000-wide layout, a 300-wide
        // rectangle at 600 dragged by 200 stops at 700, with its right edge at 1000.
        r.left = Clamp(o.left + dx, 0, m_virtualWidth - width);
        r.top = Clamp(o.top + dy, 0, m_virtualHeight - height);
        r.right = r.left + width;
        r.bottom = r.top + height;
    }
    if (MovesLeft(m_zone)) {
        r.left = Clamp(o.left + dx, 0, o.right - minWidth);
    }
    if (MovesRight(m_zone)) {
        r.right = Clamp(o.right + dx, o.left + minWidth, m_virtualWidth);
    }
    if (MovesTop(m_zone)) {
        r.top = Clamp(o.top + dy, 0, o.bottom - minHeight);
    }
    if (MovesBottom(m_zone)) {
        r.bottom = Clamp(o.bottom + dy, o.top + minHeight, m_virtualHeight);
    }
    // Both the old and the new place are invalidated, one pixel wider so the outline is included.
    RefreshRect(SurfaceRect(m_dragged).Inflate(1), false);
    m_rects[m_dragged] = r;
    RefreshRect(SurfaceRect(m_dragged).Inflate(1), false);
    // The parent hears of each motion, moves and resizes alike, while the drag goes on.
    Notify(m_zone == kMove ? UM_LAYOUTMOVED : UM_LAYOUTSIZED, m_dragged);
}

void CLayoutEditCtrl::EndDrag() {
    m_dragged = -1;
    m_zone = kNoZone;
    if (HasCapture()) {
        ReleaseMouse();
    }
}

// ProcessEvent runs the parent's handler before this returns. wParam holds the placeholder's id so
// a parent with several editors can tell them apart.
void CLayoutEditCtrl::Notify(UINT message, int index) {
    if (wxWindow* parent = GetParent()) {
        qm::gui::MessageEvent event(message, static_cast<WPARAM>(m_placeholderId), index);
        event.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(event);
    }
}

const wxCursor& CLayoutEditCtrl::CursorOf(int zone) const {
    switch (zone) {
    case kMove:
        return m_sizeAll;
    case kLeft:
    case kRight:
        return m_sizeWE;
    case kTop:
    case kBottom:
        return m_sizeNS;
    case kTopLeft:
    case kBottomRight:
        return m_sizeNWSE;
    case kTopRight:
    case kBottomLeft:
        return m_sizeNESW;
    default:
        // kNoZone gives the null cursor, which restores the window's default.
        return wxNullCursor;
    }
}

// Paints back to front: the parent's colour, the editor's rounded body, the green dot in the
// bottom band, the surface, then each rectangle's camera frame with its outline on top.
void CLayoutEditCtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kEditorColour));
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, kCornerRadius);
    dc.SetBrush(wxBrush(wxColour(0, 255, 0)));
    dc.DrawCircle(size.x - 12, size.y - 7, kDotRadius);
    const wxRect surface = GetSurface();
    dc.SetBrush(wxBrush(kSurfaceColour));
    dc.DrawRectangle(surface);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(kOutlineColour));
    for (int i = 0; i < GetCount(); ++i) {
        const wxRect cell = SurfaceRect(i);
        DrawCameraFrame(dc, m_docs[i], cell, surface);
        dc.DrawRectangle(cell);
    }
}

void CLayoutEditCtrl::OnLButtonDown(wxMouseEvent& event) {
    BeginDrag(event.GetPosition());
    // A press on no rectangle is passed on, while a drag captures the mouse so that motion and
    // release outside the window still arrive.
    if (m_dragged < 0) {
        event.Skip();
        return;
    }
    if (!HasCapture()) {
        CaptureMouse();
    }
}

void CLayoutEditCtrl::OnLButtonUp(wxMouseEvent& event) {
    event.Skip();
    EndDrag();
}

void CLayoutEditCtrl::OnMouseMove(wxMouseEvent& event) {
    event.Skip();
    int zone = m_zone;
    // During a drag the cursor keeps the dragged zone. When the button is no longer down, only the
    // cursor under the pointer is updated and the rectangles stay put.
    if (m_dragged >= 0 && event.LeftIsDown()) {
        DragTo(event.GetPosition());
    } else {
        HitTest(event.GetPosition(), zone);
    }
    SetCursor(CursorOf(zone));
}

// The rectangle stays where the last DragTo put it. The capture is already gone, so nothing is
// released.
void CLayoutEditCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_dragged = -1;
    m_zone = kNoZone;
}
