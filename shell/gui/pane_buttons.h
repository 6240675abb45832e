#pragma once

#include <functional>
#include <vector>
#include <wx/control.h>

// A row of small owner-drawn buttons that act like the items of a menu: each carries a command
// id, sends it to the parent as a menu command, and takes its enabled state from the
// update-UI handlers of that id, so a pane button is enabled exactly like the menu item.
class CPaneButtons : public wxControl {
public:
    enum class Glyph { Snapshot, Start, Stop, First, Previous, Next, Last, Play };
    struct Button {
        int id = 0;
        Glyph glyph = Glyph::Start;
        // Commands that must not wait for the release, such as Stop, act on the press.
        bool actOnPress = false;
    };

    CPaneButtons(wxWindow* parent, std::vector<Button> buttons);

    // A lit button is drawn latched (sunken, highlighted).
    void SetLitTest(std::function<bool(int id)> isLit) { m_isLit = std::move(isLit); }
    // Called with the id of the button the mouse moves onto, 0 when it leaves them.
    void SetHoverHandler(std::function<void(int id)> onHover) { m_onHover = std::move(onHover); }
    void RefreshButton(int id);
    bool IsButtonEnabled(int id) const;
    // The button under a point of the control; -1 when none.
    int HitTest(const wxPoint& point) const;
    static constexpr int kButtonSize = 22;

    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;
    wxSize DoGetBestSize() const override;

private:
    wxRect ButtonRect(size_t index) const;
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void Fire(size_t index);
    void DrawGlyph(wxDC& dc, Glyph glyph, const wxRect& rect, bool enabled) const;

    std::vector<Button> m_buttons;
    std::vector<bool> m_enabled;
    std::function<bool(int)> m_isLit;
    std::function<void(int)> m_onHover;
    int m_hot = -1;
    int m_pressed = -1;
};
