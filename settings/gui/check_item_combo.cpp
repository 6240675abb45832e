/*
 * Owner-draws a read-only combo box whose items keep a 0-or-1 mark in their client data, drawn as
 * a box left of the text. A left press in that square, or Space while the list is closed, flips
 * the selected item's mark through ToggleCurrent. The toggle then walks up the parents with
 * UM_CHECKITEMCHANGED until one handles it or a top-level window is reached.
 */
#include "settings/gui/check_item_combo.h"

#include "platform/gui/message_event.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <cstdint>
#include <wx/dc.h>
#include <wx/settings.h>

namespace {

constexpr int kTextIndent = 18;
constexpr int kBoxInset = 2;
constexpr int kItemHeight = 18;
const wxColour kBoxFrame(0x80, 0x80, 0x80);

// The closed control is taller than an item here: its box is an item's, so the box and the text
// never share a column.
int BoxSide(int rectHeight) {
    // A 24-pixel closed control gives 18, the item height; a 14-pixel rectangle gives 14.
    return std::min(rectHeight, kItemHeight);
}

} // namespace

CCheckItemCombo::CCheckItemCombo(wxWindow* parent, wxWindowID id) {
    Create(parent, id);
}

bool CCheckItemCombo::Create(wxWindow* parent, wxWindowID id) {
    if (!wxOwnerDrawnComboBox::Create(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                      nullptr, wxCB_READONLY)) {
        return false;
    }
    Bind(wxEVT_LEFT_DOWN, &CCheckItemCombo::OnLButtonDown, this);
    Bind(wxEVT_KEY_DOWN, &CCheckItemCombo::OnKeyDown, this);
    return true;
}

int CCheckItemCombo::AddString(const wxString& text, int mark) {
    // The mark is held in the client-data pointer value itself, through intptr_t, not in memory it
    // points to.
    return Append(text, reinterpret_cast<void*>(static_cast<std::intptr_t>(mark)));
}

int CCheckItemCombo::GetItemData(int index) const {
    // An index out of range, wxNOT_FOUND included, reads as unmarked.
    if (index < 0 || index >= static_cast<int>(GetCount())) {
        return 0;
    }
    return static_cast<int>(reinterpret_cast<std::intptr_t>(GetClientData(index)));
}

void CCheckItemCombo::SetItemData(int index, int mark) {
    if (index >= 0 && index < static_cast<int>(GetCount())) {
        SetClientData(index, reinterpret_cast<void*>(static_cast<std::intptr_t>(mark)));
        Refresh();
    }
}

void CCheckItemCombo::OnLButtonDown(wxMouseEvent& event) {
    const wxSize client = GetClientSize();
    // A press in the left square toggles and is not skipped, so the list stays closed.
    if (event.GetX() >= 0 && event.GetX() < BoxSide(client.y) && event.GetY() >= 0 &&
        event.GetY() < client.y) {
        ToggleCurrent(0);
        return;
    }
    event.Skip();
}

void CCheckItemCombo::OnKeyDown(wxKeyEvent& event) {
    // Space toggles only while the list is closed, and is swallowed even when no item is selected.
    if (event.GetKeyCode() == WXK_SPACE && !IsPopupShown()) {
        const int current = GetSelection();
        if (current != wxNOT_FOUND) {
            // The new mark is sent: 1 when the item was unmarked.
            ToggleCurrent(GetItemData(current) ? 0 : 1);
        }
        return;
    }
    event.Skip();
}

// A click sends 0; Space sends the new mark, as the two ways always did.
void CCheckItemCombo::ToggleCurrent(WPARAM wParam) {
    const int current = GetSelection();
    if (current == wxNOT_FOUND) {
        return;
    }
    SetItemData(current, GetItemData(current) ? 0 : 1);
    NotifyHolder(wParam);
    Refresh();
}

void CCheckItemCombo::NotifyHolder(WPARAM wParam) {
    qm::gui::MessageEvent message(UM_CHECKITEMCHANGED, wParam, 0);
    message.SetEventObject(this);
    for (wxWindow* holder = GetParent(); holder; holder = holder->GetParent()) {
        // Stops at the first ancestor that processes the event, or at the top-level window even
        // when unhandled.
        if (holder->GetEventHandler()->ProcessEvent(message) || holder->IsTopLevel()) {
            return;
        }
    }
}

wxCoord CCheckItemCombo::OnMeasureItem(size_t) const {
    return kItemHeight;
}

void CCheckItemCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (item == wxNOT_FOUND) {
        return;
    }
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
    const wxColour oldText = dc.GetTextForeground();
    const wxColour oldBack = dc.GetTextBackground();
    if (selected) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    } else {
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.SetTextForeground(GetForegroundColour());
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);

    const wxString text = GetString(static_cast<unsigned>(item));
    const int textHeight = dc.GetCharHeight();
    // The text starts kTextIndent in, clear of the box, and is centred vertically in the row.
    dc.DrawText(text, rect.x + kTextIndent, rect.y + (rect.height - textHeight) / 2);

    const int side = BoxSide(rect.height);
    wxRect box(rect.x, rect.y + (rect.height - side) / 2, side, side);
    // Each side is inset by kBoxInset: a side of 18 gives a 14-pixel square.
    box.Deflate(kBoxInset);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(wxPen(kBoxFrame));
    dc.DrawRectangle(box);
    if (GetItemData(item)) {
        const int l = box.x;
        const int t = box.y;
        dc.SetPen(*wxBLACK_PEN);
        // Three polylines a pixel apart draw a tick three pixels thick, from (2,5) down to (5,8)
        // and up to (11,2) within the box.
        for (int k = 0; k < 3; ++k) {
            const wxPoint mark[] = {{l + 2, t + 5 + k}, {l + 5, t + 8 + k}, {l + 11, t + 2 + k}};
            dc.DrawLines(3, mark);
        }
    }
    dc.SetTextForeground(oldText);
    dc.SetTextBackground(oldBack);
}
