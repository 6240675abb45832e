#pragma once

#include "platform/gui/message_event.h"
#include "shell/multiview_layout.h"

#include <string>
#include <vector>
#include <wx/frame.h>

class CQuillmereDoc;
class wxDC;

// Draws a camera's current frame into a cell, scaled by the device context and clipped to clip,
// so that no picture is ever copied at the size of an absurd cell. Nothing without a frame.
void DrawCameraFrame(wxDC& dc, const CQuillmereDoc* camera, const wxRect& cell, const wxRect& clip);
// The open camera whose file is exactly path (case counts); null when none is open.
CQuillmereDoc* FindOpenCamera(const std::string& path);

// The live pictures of several cameras side by side in one borderless window shaped as the union
// of their cells. Every capture window sends it UM_NEWIMAGE; the user drags it by any point and
// keeps it on top or minimises it from its menu. Its cells follow the "Multiview" settings.
class CMultiViewDlg : public wxFrame {
public:
    CMultiViewDlg();
    ~CMultiViewDlg() override;

    // The program's multiview window; null while there is none.
    static CMultiViewDlg* Get();

    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }
    // Rebuilds the cells from the settings and shows the window when enabled and a cell's camera
    // is open; an unshaped window with no cell is kept unmapped.
    void Reload();

    const std::vector<wxRect>& GetCells() const { return m_cells; }
    const std::vector<std::string>& GetCellPaths() const { return m_paths; }
    bool IsLayoutEnabled() const { return m_enabled; }
    bool IsAlwaysOnTop() const { return m_alwaysOnTop; }

    virtual LRESULT OnNewImage(WPARAM wParam, LPARAM lParam);
    void OnAlwaysOnTop();
    void OnMinimize();
    // At start-up: a window shown over the other one moves beside it where the screen has room.
    void KeepClearOf(const wxRect& other);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnRButtonDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnIconize(wxIconizeEvent& event);

    qm::gui::WindowMessageTarget m_messages{*this};
    std::vector<wxRect> m_cells;
    std::vector<std::string> m_paths;
    bool m_enabled = false;
    bool m_alwaysOnTop = false;
    bool m_dragging = false;
    wxPoint m_dragOffset;

    wxDECLARE_EVENT_TABLE();
};
