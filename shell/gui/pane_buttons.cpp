/*
 * Draws a row of fixed-size buttons and turns mouse input on them into wxEVT_MENU commands. Each
 * command carries the button's id, so the same handlers as the menu items answer. On each UI
 * update a wxUpdateUIEvent per id sets the button's enabled flag, and only a changed flag repaints
 * its button. Mouse state lives in two indexes, the hot button under the pointer and the pressed
 * one, which the paint handler reads with the lit test to draw flat, raised or sunken faces.
 */
#include "shell/gui/pane_buttons.h"

#include "shell/gui/command_state_windows.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {
// Pixels between adjacent buttons.
constexpr int kGap = 3;
} // namespace

CPaneButtons::CPaneButtons(wxWindow* parent, std::vector<Button> buttons)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_buttons(std::move(buttons)), m_enabled(m_buttons.size(), true) {
    qm::gui::ShowsCommandStates(*this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPaneButtons::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPaneButtons::OnMouseDown, this);
    Bind(wxEVT_LEFT_UP, &CPaneButtons::OnMouseUp, this);
    Bind(wxEVT_MOTION, &CPaneButtons::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CPaneButtons::OnLeave, this);
    SetInitialSize(DoGetBestSize());
}

wxSize CPaneButtons::DoGetBestSize() const {
    const int count = static_cast<int>(m_buttons.size());
    // For example, 3 buttons give 3*22 + 2*3 = 72 pixels wide and 22 high.
    return {count * kButtonSize + (count - 1) * kGap, kButtonSize};
}

wxRect CPaneButtons::ButtonRect(size_t index) const {
    // Button i starts at x = i*25, so button 2 covers x 50 to 71.
    return {static_cast<int>(index) * (kButtonSize + kGap), 0, kButtonSize, kButtonSize};
}

int CPaneButtons::HitTest(const wxPoint& point) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (ButtonRect(i).Contains(point)) {
            return static_cast<int>(i);
        }
    }
    // A point in a gap between buttons, or past the last, hits nothing.
    return -1;
}

bool CPaneButtons::IsButtonEnabled(int id) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].id == id) {
            // The first button with that id decides; an id that no button carries counts as
            // disabled.
            return m_enabled[i];
        }
    }
    return false;
}

void CPaneButtons::RefreshButton(int id) {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].id == id) {
            RefreshRect(ButtonRect(i), false);
        }
    }
}

// The update events travel up to the camera window like those of its menu items.
void CPaneButtons::UpdateWindowUI(long flags) {
    wxControl::UpdateWindowUI(flags);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        wxUpdateUIEvent update(m_buttons[i].id);
        update.SetEventObject(this);
        // State changes only when a handler processed the event and set an enabled value. A
        // handler that leaves it unset keeps the old state.
        if (ProcessWindowEvent(update) && update.GetSetEnabled() &&
            update.GetEnabled() != m_enabled[i]) {
            m_enabled[i] = update.GetEnabled();
            RefreshRect(ButtonRect(i), false);
        }
    }
}

void CPaneButtons::Fire(size_t index) {
    // A click on a disabled button sends nothing.
    if (!m_enabled[index]) {
        return;
    }
    wxCommandEvent command(wxEVT_MENU, m_buttons[index].id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

void CPaneButtons::OnMouseDown(wxMouseEvent& event) {
    const int hit = HitTest(event.GetPosition());
    if (hit < 0) {
        return;
    }
    m_pressed = hit;
    // The capture makes the release reach OnMouseUp even when it happens outside the control.
    CaptureMouse();
    RefreshRect(ButtonRect(hit), false);
    // A button that acts on the press does not act again on release; OnMouseUp checks the same
    // flag.
    if (m_buttons[hit].actOnPress) {
        Fire(hit);
    }
}

void CPaneButtons::OnMouseUp(wxMouseEvent& event) {
    if (HasCapture()) {
        ReleaseMouse();
    }
    const int pressed = m_pressed;
    // Cleared before the repaint, so the button is drawn released.
    m_pressed = -1;
    if (pressed < 0) {
        return;
    }
    RefreshRect(ButtonRect(pressed), false);
    // Only a release over the button that was pressed counts as a click; dragging off cancels it.
    if (HitTest(event.GetPosition()) == pressed && !m_buttons[pressed].actOnPress) {
        Fire(pressed);
    }
}

void CPaneButtons::OnMotion(wxMouseEvent& event) {
    const int hit = HitTest(event.GetPosition());
    // Moves within the same button, or within the gaps, neither repaint nor call the hover handler
    // again.
    if (hit == m_hot) {
        return;
    }
    if (m_hot >= 0) {
        RefreshRect(ButtonRect(m_hot), false);
    }
    m_hot = hit;
    if (hit >= 0) {
        RefreshRect(ButtonRect(hit), false);
    }
    if (m_onHover) {
        // Moving from a button into a gap reports 0, just as leaving the control does.
        m_onHover(hit >= 0 ? m_buttons[hit].id : 0);
    }
}

void CPaneButtons::OnLeave(wxMouseEvent&) {
    if (m_hot >= 0) {
        RefreshRect(ButtonRect(m_hot), false);
        m_hot = -1;
        if (m_onHover) {
            m_onHover(0);
        }
    }
}

void CPaneButtons::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    // The parent's colour fills the gaps so the row blends into its pane.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const wxRect rect = ButtonRect(i);
        // A lit button always has a highlighted face and sunken edges. An unlit one gets edges
        // only while hot, raised unless pressed. A pressed button the pointer has left is drawn
        // flat.
        const bool lit = m_isLit && m_isLit(m_buttons[i].id);
        const bool pressed = static_cast<int>(i) == m_pressed;
        const bool hot = static_cast<int>(i) == m_hot;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(lit ? highlight : face));
        dc.DrawRectangle(rect);
        if (lit || hot) {
            const bool sunken = lit || pressed;
            const wxColour& topLeft = sunken ? shadow : highlight;
            const wxColour& bottomRight = sunken ? highlight : shadow;
            dc.SetPen(wxPen(topLeft));
            dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetLeft(), rect.GetTop());
            dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
            dc.SetPen(wxPen(bottomRight));
            dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
            dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetLeft(), rect.GetBottom());
        }
        // Deflating by 5 leaves a 12-by-12 glyph area in a 22-pixel button.
        DrawGlyph(dc, m_buttons[i].glyph, wxRect(rect).Deflate(5), m_enabled[i]);
    }
}

void CPaneButtons::DrawGlyph(wxDC& dc, Glyph glyph, const wxRect& r, bool enabled) const {
    const wxColour ink = enabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                 : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    wxColour fill = ink;
    // Only enabled Start and Stop glyphs are coloured; disabled glyphs fill with the grey ink.
    if (enabled && glyph == Glyph::Start) {
        fill = wxColour(0, 160, 0);
    } else if (enabled && glyph == Glyph::Stop) {
        fill = wxColour(200, 0, 0);
    }
    dc.SetPen(wxPen(ink));
    dc.SetBrush(wxBrush(fill));
    const int l = r.GetLeft(), t = r.GetTop(), w = r.GetWidth(), h = r.GetHeight();
    const int cy = t + h / 2;
    // The straight side stands at one x and the point at the other, at the vertical centre. For a
    // 12-by-12 area at (5,5), Play draws (6,5), (6,16) and (15,11).
    auto triangle = [&](int left, int right, bool pointsRight) {
        const wxPoint points[3] = {{pointsRight ? left : right, t},
                                   {pointsRight ? left : right, t + h - 1},
                                   {pointsRight ? right : left, cy}};
        dc.DrawPolygon(3, points);
    };
    switch (glyph) {
    case Glyph::Snapshot:
        // A camera outline: the body without fill and a lens circle, radius 3 when h is 12.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(l, t + 2, w, h - 2);
        dc.DrawCircle(l + w / 2, t + 2 + (h - 2) / 2, (h - 2) / 3);
        break;
    case Glyph::Start:
    case Glyph::Play:
        triangle(l + 1, l + w - 1, true);
        break;
    case Glyph::Stop:
        dc.DrawRectangle(l + 1, t + 1, w - 2, h - 2);
        break;
    case Glyph::First:
        // A 2-pixel bar at the left edge, then a left-pointing triangle starting just right of it.
        dc.DrawRectangle(l, t, 2, h);
        triangle(l + 2, l + w - 1, false);
        break;
    case Glyph::Previous:
        triangle(l, l + w - 1, false);
        break;
    case Glyph::Next:
        triangle(l, l + w - 1, true);
        break;
    case Glyph::Last:
        triangle(l, l + w - 3, true);
        dc.DrawRectangle(l + w - 2, t, 2, h);
        break;
    }
}
