/*
 * A focusable button whose look is drawn wholly by the caller's callback. It sends wxEVT_BUTTON
 * with its id on a left release, Space or Enter.
 */
#include "shell/gui/link_button.h"

#include <wx/dcbuffer.h>

CLinkButton::CLinkButton(wxWindow* parent, int id, const wxSize& size, DrawItem draw)
    : wxWindow(parent, id, wxDefaultPosition, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_draw(std::move(draw)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &CLinkButton::OnPaint, this);
    // A release alone clicks, wherever the press was.
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Click(); });
    // The callback is told whether the button has the focus, so a change of focus repaints it.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_SPACE || event.GetKeyCode() == WXK_RETURN) {
            Click();
        } else {
            event.Skip();
        }
    });
}

void CLinkButton::OnPaint(wxPaintEvent&) {
    // The parent's colour is cleared in first, so without a callback only the background shows.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (m_draw) {
        m_draw(dc, GetClientRect(), HasFocus());
    }
}

void CLinkButton::Click() {
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    // The command event is handled before Click returns and travels up to the parent.
    ProcessWindowEvent(click);
}
