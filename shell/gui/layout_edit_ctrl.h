#pragma once

#include "platform/win_types.h"

#include <vector>
#include <wx/cursor.h>
#include <wx/panel.h>

class CQuillmereDoc;

// The screen in miniature with one rectangle per chosen camera, which the user moves and resizes
// with the mouse. The rectangles are kept in the caller's (virtual) coordinates and converted
// only for drawing and hit tests, so opening and applying a layout never shifts it. The parent
// hears of every step of a drag by UM_LAYOUTMOVED or UM_LAYOUTSIZED (wParam the placeholder's
// id, lParam the rectangle's index).
class CLayoutEditCtrl : public wxPanel {
public:
    static constexpr int kEdgeMargin = 7;
    enum Zone {
        kNoZone = 0,
        kMove = 1,
        kLeft = 10,
        kRight = 11,
        kTop = 12,
        kTopLeft = 13,
        kTopRight = 14,
        kBottom = 15,
        kBottomLeft = 16,
        kBottomRight = 17,
    };

    CLayoutEditCtrl();
    // Hides the placeholder and takes its place; false when the parent has no such window.
    bool Create(wxWindow* parent, int placeholderId, int virtualWidth, int virtualHeight);

    void AddRect(int x, int y, int width, int height, CQuillmereDoc* doc = nullptr);
    RECT GetRect(int index) const { return m_rects.at(index); }
    CQuillmereDoc* GetDocument(int index) const { return m_docs.at(index); }
    int GetCount() const { return static_cast<int>(m_docs.size()); }
    void RemoveAt(int index);
    void SetResize(bool resize) { m_resize = resize; }

    // The surface: where the rectangles are drawn, in the editor's client coordinates.
    wxRect GetSurface() const;
    // A rectangle on the surface, in the editor's client coordinates.
    wxRect SurfaceRect(int index) const;
    // The rectangle under a client point, from the last to the first, and its zone there.
    int HitTest(const wxPoint& point, int& zone) const;

    // Mouse steps as the event handlers take them, in client coordinates.
    void BeginDrag(const wxPoint& point);
    void DragTo(const wxPoint& point);
    void EndDrag();
    int GetDraggedIndex() const { return m_dragged; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    const wxCursor& CursorOf(int zone) const;
    int ToVirtualX(int surfaceX) const;
    int ToVirtualY(int surfaceY) const;
    void Notify(UINT message, int index);

    std::vector<CQuillmereDoc*> m_docs;
    bool m_resize = true;
    wxCursor m_sizeAll, m_sizeWE, m_sizeNS, m_sizeNWSE, m_sizeNESW;
    int m_placeholderId = 0;
    int m_dragged = -1;
    int m_zone = kNoZone;
    std::vector<RECT> m_rects;
    wxPoint m_dragStart;
    RECT m_dragOrigin{};
    int m_virtualWidth = 1;
    int m_virtualHeight = 1;
};
