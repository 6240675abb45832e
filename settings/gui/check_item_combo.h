#pragma once

#include "platform/win_types.h"

#include <wx/odcombo.h>

// A read-only drop-down list whose items carry a check mark (an item's data: 0 or not). A click
// in the square at the control's left end, or Space, toggles the current item's mark without
// opening the list, and sends UM_CHECKITEMCHANGED to the window holding the control (the first
// ancestor that handles it); a click elsewhere opens the list.
class CCheckItemCombo : public wxOwnerDrawnComboBox {
public:
    CCheckItemCombo() = default;
    CCheckItemCombo(wxWindow* parent, wxWindowID id);
    bool Create(wxWindow* parent, wxWindowID id);

    int AddString(const wxString& text, int mark = 0);
    int GetItemData(int index) const;
    void SetItemData(int index, int mark);

    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;

private:
    void OnLButtonDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void ToggleCurrent(WPARAM wParamOfMark);
    void NotifyHolder(WPARAM wParam);
};
