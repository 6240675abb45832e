#pragma once

#include <functional>
#include <wx/window.h>

class wxDC;

// A button its owner draws, as the dialogs' link buttons are: the owner paints it (on its own
// background, with the focus known) and a click or the space key sends wxEVT_BUTTON with the
// button's id to the parent.
class CLinkButton : public wxWindow {
public:
    using DrawItem = std::function<void(wxDC& dc, const wxRect& rect, bool focused)>;

    CLinkButton(wxWindow* parent, int id, const wxSize& size, DrawItem draw);

    bool AcceptsFocus() const override { return true; }
    // The text the owner draws, for whoever reads the window rather than its picture.
    void SetLabel(const wxString& label) override { m_label = label; }
    wxString GetLabel() const override { return m_label; }

private:
    void OnPaint(wxPaintEvent& event);
    void Click();

    DrawItem m_draw;
    wxString m_label;
};
