/*
 * Draws the camera's processing chain from one fixed table of blocks and labels, and turns a left
 * click into a page selection in the tree. The same table, kBlocks, serves as the source for the
 * hit test, the rectangle lookup, the painting and the panel's size, so a change to it moves all
 * four together. Each paint asks the tree for the selected page and highlights the blocks that
 * page holds. A click selects a page and then refreshes, so the highlight follows the new
 * selection.
 */
#include "settings/gui/module_block_view.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/module.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

// The string id for a block or label of this view's template; for example, block 1011 gives 101 *
// 10000 + 1011 = 1011011, and label 5000 gives 1015000.
constexpr UINT BlockText(int id) {
    return CBlockView::kTemplateId * kModuleTextStride + static_cast<UINT>(id);
}

// Sources on the left, the events they raise in the middle, the actions on the right.
// Each block as wide and high as its longest text needs.
const std::vector<CBlockView::Block> kBlocks = {
    {0, BlockText(5000), {8, 2, 128, 20}},         {1011, BlockText(1011), {8, 22, 128, 62}},
    {1024, BlockText(1024), {8, 68, 128, 108}},    {1025, BlockText(1025), {8, 114, 128, 154}},
    {1012, BlockText(1012), {136, 22, 232, 62}},   {1013, BlockText(1013), {136, 68, 232, 108}},
    {1022, BlockText(1022), {136, 114, 232, 154}}, {0, BlockText(5001), {240, 24, 316, 60}},
    {0, BlockText(5002), {240, 70, 316, 106}},     {1023, BlockText(1023), {250, 120, 336, 148}},
    {1015, BlockText(1015), {324, 8, 414, 34}},    {1016, BlockText(1016), {324, 42, 414, 68}},
    {1017, BlockText(1017), {324, 76, 414, 102}},  {1018, BlockText(1018), {420, 76, 510, 102}},
    {1019, BlockText(1019), {420, 8, 510, 34}},    {1020, BlockText(1020), {420, 42, 510, 68}},
};

// The whole diagram with a margin as wide as the one left of its first column.
wxSize DiagramSize() {
    // The largest right edge in the table is 510 and the largest bottom edge is 154, so with the
    // margin the diagram measures 518 by 162.
    LONG right = 0;
    LONG bottom = 0;
    for (const CBlockView::Block& block : kBlocks) {
        right = std::max(right, block.m_rect.right);
        bottom = std::max(bottom, block.m_rect.bottom);
    }
    constexpr int kMargin = 8;
    return wxSize(static_cast<int>(right) + kMargin, static_cast<int>(bottom) + kMargin);
}

} // namespace

CBlockView::CBlockView(wxWindow* parent, CModulePageTree& tree)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, DiagramSize()), m_tree(tree) {
    // Keeps a sizer from shrinking the panel below the diagram, which is drawn at fixed
    // coordinates and is never scaled.
    SetMinSize(DiagramSize());
    // The paint style lets wxAutoBufferedPaintDC draw without a separate erase; OnPaint clears the
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CBlockView::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CBlockView::OnMouseDown, this);
}

const std::vector<CBlockView::Block>& CBlockView::GetBlocks() {
    return kBlocks;
}

// Rectangles are half-open, so a point on the right or bottom edge lies outside. The first entry
// that contains the point wins. A label has id 0, so a click on a label answers 0 as the
// background does.
int CBlockView::BlockAt(POINT point) {
    for (const Block& block : kBlocks) {
        const RECT& r = block.m_rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            return block.m_id;
        }
    }
    return 0;
}

// Answers the rectangle of the first entry with that id, so id 0 gives the first label's
// rectangle; an unknown id gives an empty rectangle.
RECT CBlockView::GetBlockRect(int blockId) {
    for (const Block& block : kBlocks) {
        if (block.m_id == blockId) {
            return block.m_rect;
        }
    }
    return RECT{0, 0, 0, 0};
}

void CBlockView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    // Labels are never highlighted, even though HasBlock answers true for block 0 on every page.
    CModule* selected = m_tree.GetSelectedPage();
    for (const Block& block : kBlocks) {
        DrawBlock(dc, block, block.m_id != 0 && selected && selected->HasBlock(block.m_id));
    }
    // DrawBlock leaves the pen set to a fill colour, so the arrow's pen is set here; the only
    // connection drawn runs from block 1022 to block 1023.
    dc.SetPen(wxPen(*wxBLACK, 1));
    DrawConnection(dc, GetBlockRect(1022), GetBlockRect(1023));
}

void CBlockView::DrawBlock(wxDC& dc, const Block& block, bool highlighted) {
    const RECT& r = block.m_rect;
    wxRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const wxString text = wxString::FromUTF8(qm::LoadString(block.m_textId));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // A label gets no frame and no fill, only its text over the background.
    if (block.m_id != 0) {
        // A raised frame, white at the top-left and black at the bottom-right.
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetLeft(), rect.GetTop());
        dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
        // The end point is one pixel past the left edge because DrawLine leaves out its last
        // pixel; without it the bottom-left corner would stay unset.
        dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetLeft() - 1, rect.GetBottom());
        // Keeps the fill inside the frame; the text is then centred in the smaller rectangle.
        rect.Deflate(1);
        const wxColour fill = wxSystemSettings::GetColour(highlighted ? wxSYS_COLOUR_HIGHLIGHT
                                                                      : wxSYS_COLOUR_3DLIGHT);
        dc.SetPen(wxPen(fill));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(rect);
    }
    dc.SetTextForeground(wxSystemSettings::GetColour(highlighted ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                                 : wxSYS_COLOUR_BTNTEXT));
    dc.DrawLabel(text, rect, wxALIGN_CENTER);
}

void CBlockView::DrawConnection(wxDC& dc, const RECT& first, const RECT& second) {
    const BlockConnection line = ConnectBlocks(first, second);
    DrawArrowLine(dc, line.from, line.to, line.head);
}

void CBlockView::DrawArrowLine(wxDC& dc, POINT from, POINT to, ArrowDirection head) {
    // A second line, shifted one pixel up and to the left, makes the line two pixels thick.
    dc.DrawLine(from.x - 1, from.y - 1, to.x - 1, to.y - 1);
    dc.DrawLine(from.x, from.y, to.x, to.y);
    DrawArrowHead(dc, to, head);
}

void CBlockView::DrawArrowHead(wxDC& dc, POINT tip, ArrowDirection direction) {
    for (const auto& outline : ArrowHeadOutlines(tip, direction)) {
        // The modulo joins the last point back to the first, so each outline is drawn closed.
        for (size_t i = 0; i < outline.size(); ++i) {
            const POINT& a = outline[i];
            const POINT& b = outline[(i + 1) % outline.size()];
            dc.DrawLine(a.x, a.y, b.x, b.y);
        }
    }
}

void CBlockView::OnMouseDown(wxMouseEvent& event) {
    const wxPoint point = event.GetPosition();
    OnLButtonDown(POINT{point.x, point.y});
}

void CBlockView::OnLButtonDown(POINT point) {
    const int blockId = BlockAt(point);
    // The background is no block: no page edits it, so the first item is chosen.
    CModule* page = nullptr;
    if (blockId != 0) {
        // The search starts after the selected page and then, when that finds nothing, from the
        // start of the tree. Repeated clicks on one block therefore cycle through every page that
        // holds it. When no page holds the block, null selects the first item.
        page = m_tree.FindPageForBlock(blockId, m_tree.GetSelectedPage());
        if (!page) {
            page = m_tree.FindPageForBlock(blockId, nullptr);
        }
    }
    m_tree.SelectPage(page);
    // Repaints so that the highlight shows the blocks of the page just selected.
    Refresh();
}
