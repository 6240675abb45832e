#pragma once

#include "settings/module_drawing.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/panel.h>

class CModule;
class wxDC;

// What the block diagram asks of the page tree.
class CModulePageTree {
public:
    virtual CModule* GetSelectedPage() = 0;
    virtual CModule* FindPageForBlock(int blockId, CModule* after) = 0;
    virtual BOOL SelectPage(CModule* page) = 0;

protected:
    ~CModulePageTree() = default;
};

// The camera's processing chain as blocks below the page area: the blocks the selected page edits
// are highlighted, and a click on a block selects the next page that edits it.
class CBlockView : public wxPanel {
public:
    static constexpr int kTemplateId = 101;

    struct Block {
        int m_id; // a block id, or 0 for a label
        UINT m_textId;
        RECT m_rect;
    };

    CBlockView(wxWindow* parent, CModulePageTree& tree);

    // The thirteen blocks and three labels.
    static const std::vector<Block>& GetBlocks();
    // The block id at a point of the view; 0 on a label or the background.
    static int BlockAt(POINT point);
    static RECT GetBlockRect(int blockId);

    // Draws the line of ConnectBlocks with its head, two pixels thick.
    static void DrawConnection(wxDC& dc, const RECT& first, const RECT& second);
    static void DrawArrowLine(wxDC& dc, POINT from, POINT to, ArrowDirection head);
    static void DrawArrowHead(wxDC& dc, POINT tip, ArrowDirection direction);

    // As a click at the point does.
    void OnLButtonDown(POINT point);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void DrawBlock(wxDC& dc, const Block& block, bool highlighted);

    CModulePageTree& m_tree;
};
