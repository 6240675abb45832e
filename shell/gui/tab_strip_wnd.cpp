/*
 * A painted tab strip with one child view per tab. Tabs sit side by side from x = 0, each as wide
 * as its label plus kTabPadding. MeasureTabs stores each tab's edges, and both painting and hit
 * tests read them. Every view gets the same rectangle below the strip, but only the active one is
 * enabled and shown. A left-button release on a tab goes through SetActiveTab, which swaps the
 * views, measures again, repaints and then calls the activation handler.
 */
#include "shell/gui/tab_strip_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

namespace {
constexpr int kTabPadding = 17;
constexpr int kInactiveTop = 7;
constexpr int kActiveTop = 5;
constexpr int kTabBodyHeight = 20;
constexpr int kLabelLeft = 8;

wxColour SystemColour(wxSystemColour which) {
    return wxSystemSettings::GetColour(which);
}
} // namespace

// wxFULL_REPAINT_ON_RESIZE repaints the whole strip on a resize, because the baseline and page
// frame run to the client edges.
CTabStripWnd::CTabStripWnd(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
               "TessalyTabWnd") {
    // wxAutoBufferedPaintDC in OnPaint needs this background style; OnPaint fills every pixel
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The desktop's own size: the labels read like the text of the views below them.
    m_inactiveFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_activeFont = m_inactiveFont;
    Bind(wxEVT_PAINT, &CTabStripWnd::OnPaint, this);
    Bind(wxEVT_SIZE, &CTabStripWnd::OnSize, this);
    Bind(wxEVT_LEFT_UP, &CTabStripWnd::OnLeftUp, this);
}

bool CTabStripWnd::AddTab(const std::string& label,
                          const std::function<wxWindow*(wxWindow*, int)>& makeView) {
    // The view's id is kFirstViewId plus the number of tabs already there, so the third tab's view
    // gets 13578.
    wxWindow* view = makeView ? makeView(this, kFirstViewId + GetTabCount()) : nullptr;
    if (!view) {
        return false;
    }
    const wxSize client = GetClientSize();
    // Sizes are clamped at zero so that a strip still smaller than its margins gives no negative
    // size.
    view->SetSize(kViewMargin, kViewTop, std::max(0, client.x - 2 * kViewMargin),
                  std::max(0, client.y - kViewTop - kViewMargin));
    // m_activeTab starts at 0, so the first view stays shown and every later one starts hidden and
    // disabled.
    if (!m_tabs.empty()) {
        view->Disable();
        view->Hide();
    }
    m_tabs.push_back({view, label, 0, 0});
    MeasureTabs();
    Refresh(false);
    return true;
}

void CTabStripWnd::SetActiveTab(int index) {
    // The bounds check also covers an empty strip, where every index is out of range.
    if (index < 0 || index == m_activeTab || index >= GetTabCount()) {
        return;
    }
    const int previous = m_activeTab;
    // The old view is hidden before the new one is shown and given focus. The handler is called
    // last, so it already sees the new active index.
    wxWindow* old = m_tabs[previous].view;
    old->Disable();
    old->Hide();
    wxWindow* shown = m_tabs[index].view;
    shown->Enable();
    shown->Show();
    shown->SetFocus();
    m_activeTab = index;
    // Tabs are measured again because the active label uses m_activeFont, which may differ in
    // width from the inactive font.
    MeasureTabs();
    Refresh(false);
    if (m_onActivate) {
        m_onActivate(index, previous);
    }
}

int CTabStripWnd::TabTextWidth(const std::string& label, bool active) const {
    // wxClientDC needs a non-const window, even though measuring changes nothing.
    wxClientDC dc(const_cast<CTabStripWnd*>(this));
    dc.SetFont(active ? m_activeFont : m_inactiveFont);
    return dc.GetTextExtent(wxString::FromUTF8(label)).x;
}

// Example: labels 40 and 55 pixels wide give tab 0 edges 0 and 57 and tab 1 edges 57 and 129.
void CTabStripWnd::MeasureTabs() {
    int x = 0;
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i].left = x;
        x += TabTextWidth(m_tabs[i].label, static_cast<int>(i) == m_activeTab) + kTabPadding;
        m_tabs[i].right = x;
    }
}

// The active tab stands two pixels higher than the others.
int CTabStripWnd::HitTest(int x, int y) const {
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        const int top = static_cast<int>(i) == m_activeTab ? 4 : 6;
        // Both edges count, and the loop returns the first match. In the MeasureTabs example, x =
        // 57 goes to tab 0. The band runs from just below 4 or 6 to 27.
        if (y > top && y < 28 && x >= m_tabs[i].left && x <= m_tabs[i].right) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CTabStripWnd::LayOutViews() {
    const wxSize client = GetClientSize();
    // Hidden views are sized too, so a view is already the right size when its tab becomes active.
    for (const CTabStripItem& tab : m_tabs) {
        tab.view->SetSize(kViewMargin, kViewTop, std::max(0, client.x - 2 * kViewMargin),
                          std::max(0, client.y - kViewTop - kViewMargin));
    }
}

void CTabStripWnd::OnSize(wxSizeEvent& event) {
    LayOutViews();
    event.Skip();
}

// A tab is picked on release rather than on press; Skip keeps default handling.
void CTabStripWnd::OnLeftUp(wxMouseEvent& event) {
    const int hit = HitTest(event.GetX(), event.GetY());
    if (hit >= 0) {
        SetActiveTab(hit);
    }
    event.Skip();
}

void CTabStripWnd::DrawInactiveTab(wxDC& dc, const CTabStripItem& tab, int x) const {
    // w is the label's width, since right minus left is text width plus kTabPadding.
    const int w = tab.right - tab.left - kTabPadding;
    const int bottom = kInactiveTop + kTabBodyHeight;
    dc.SetBrush(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // A 2-pixel face-coloured band above the body clears what an earlier active tab drew there.
    dc.DrawRectangle(x, kActiveTop, w + kTabPadding, 2);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(x, kInactiveTop, w + kTabPadding, kTabBodyHeight);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(x + 2, 9, w + 13, bottom - 1 - 9);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(x + 1, 26, x + 1, 8);
    dc.DrawLine(x + 1, 8, x + w + 15, 8);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(x + w + 15, 8, x + w + 15, 26);
    dc.SetFont(m_inactiveFont);
    const int textHeight = dc.GetCharHeight();
    // The label is centred in the 20-pixel body: with a character height of 14, it is drawn at y =
    // 7 + 3 = 10.
    dc.DrawText(wxString::FromUTF8(tab.label), x + kLabelLeft,
                kInactiveTop + (kTabBodyHeight - textHeight) / 2);
}

void CTabStripWnd::DrawActiveTab(wxDC& dc, const CTabStripItem& tab, int x) const {
    const int w = tab.right - tab.left - kTabPadding;
    const int width = GetClientSize().x;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    // The active tab starts at y = 5, two pixels above an inactive tab's top of 7. Its body is
    // filled down to y = 30, over the page's top frame lines.
    dc.DrawRectangle(x + 3, 8, w + 11, 22);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(x, 26, x, 5);
    dc.DrawLine(x, 5, x + w + 16, 5);
    dc.DrawLine(x + w + 16, 5, x + w + 16, 27);
    // The black baseline at y = 26 runs from 0 to the tab and from just past it to the client
    // edge, leaving a gap under the tab so it opens into the page.
    dc.DrawLine(0, 26, x, 26);
    dc.DrawLine(x + w + 18, 26, width, 26);
    const wxPen highlight2(SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT), 2);
    dc.SetPen(highlight2);
    dc.DrawLine(x + 2, 26, x + 2, 7);
    dc.DrawLine(x + 2, 7, x + w + 13, 7);
    // A tab at x = 0 has no baseline to its left, so the highlight segment there is skipped.
    if (x != 0) {
        dc.DrawLine(0, 28, x, 28);
    }
    dc.DrawLine(x + w + 17, 28, width, 28);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW), 2));
    dc.DrawLine(x + w + 15, 7, x + w + 15, 26);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNFACE)));
    // These face-coloured lines at y = 27 and 28 clear any frame or highlight lines under the
    // tab's own width.
    dc.DrawLine(x - 1, 27, x + w + 17, 27);
    dc.DrawLine(x - 1, 28, x + w + 17, 28);
    dc.SetFont(m_activeFont);
    const int textHeight = dc.GetCharHeight();
    dc.DrawText(wxString::FromUTF8(tab.label), x + kLabelLeft,
                kActiveTop + (kTabBodyHeight - textHeight) / 2 + 1);
}

void CTabStripWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(0, 0, size.x, 0);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(0, 1, size.x, 1);
    // The page's sunken frame around the views.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNSHADOW)));
    // The page frame starts at kStripHeight, below both tab kinds, and the views sit inside it
    // from kViewTop with kViewMargin at each side.
    dc.DrawLine(0, kStripHeight, size.x - 1, kStripHeight);
    dc.DrawLine(0, kStripHeight, 0, size.y - 1);
    dc.SetPen(wxPen(SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(size.x - 1, kStripHeight, size.x - 1, size.y - 1);
    dc.DrawLine(0, size.y - 1, size.x - 1, size.y - 1);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(1, kStripHeight + 1, size.x - 2, kStripHeight + 1);
    dc.DrawLine(1, kStripHeight + 1, 1, size.y - 2);
    dc.SetTextForeground(SystemColour(wxSYS_COLOUR_BTNTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Painting measures first, so tab edges always match the labels and fonts it draws.
    MeasureTabs();
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (static_cast<int>(i) == m_activeTab) {
            DrawActiveTab(dc, m_tabs[i], m_tabs[i].left);
        } else {
            DrawInactiveTab(dc, m_tabs[i], m_tabs[i].left);
        }
    }
}
