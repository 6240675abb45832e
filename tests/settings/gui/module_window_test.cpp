#include "settings/gui/module_block_view.h"
#include "settings/gui/module_source.h"
#include "support/module_window_fixture.h"

#include <cstdlib>
#include <wx/button.h>

namespace {

using ModuleWindow = qm::test::ModuleWindowFixture;

TEST_F(ModuleWindow, OpensOnTheSendersImageSourceWithBothCamerasInTheTree) {
    OpenWindowFrom(*b);
    EXPECT_FALSE(m_frame->IsEnabled()) << "the main window waits while the window is open";
    EXPECT_EQ(Caption(), "Settings - " + b->GetTitle() + " - Image Source");
    EXPECT_TRUE(Tree().IsExpanded(FindItem(b->GetTitle())));
    EXPECT_FALSE(Tree().IsExpanded(FindItem(a->GetTitle())));
    CModule* shown = m_window->GetPageFrame()->GetActivePage();
    ASSERT_TRUE(dynamic_cast<CModuleSource*>(shown));
    EXPECT_EQ(shown->GetDocument(), b);

    // Groups have no page: the page on show stays.
    Select("Event Settings", a);
    EXPECT_EQ(m_window->GetPageFrame()->GetActivePage(), shown);
    Select("Global Program Settings");
    EXPECT_EQ(m_window->GetPageFrame()->GetActivePage(), shown);

    Select("Mask", a);
    EXPECT_EQ(Caption(), "Settings - " + a->GetTitle() + " - GetModulName to implement");
    CModule* dialUp = Select("Dial Up Settings");
    ASSERT_NE(dialUp, nullptr);
    EXPECT_EQ(m_window->GetPageFrame()->GetActivePage(), dialUp);
    EXPECT_EQ(Caption(), "Settings - Dial Up Settings");

    CloseWindow();
    EXPECT_TRUE(m_frame->IsEnabled());
}

TEST_F(ModuleWindow, BlocksFollowTheSelectedPageAndClicksStepThroughTheCameras) {
    OpenWindowFrom(*b);
    auto highlighted = [this] {
        std::vector<int> ids;
        CModule* page = Tree().GetSelectedPage();
        for (const CBlockView::Block& block : CBlockView::GetBlocks()) {
            if (block.m_id && page && page->HasBlock(block.m_id)) {
                ids.push_back(block.m_id);
            }
        }
        return ids;
    };
    EXPECT_EQ(highlighted(), std::vector<int>{1011});
    Select("Save Image", b);
    EXPECT_TRUE(highlighted().empty());

    auto centre = [](int blockId) {
        const RECT r = CBlockView::GetBlockRect(blockId);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    CBlockView& blocks = *m_window->GetBlockView();
    blocks.OnLButtonDown(centre(1011));
    CModule* first = Tree().GetSelectedPage();
    ASSERT_TRUE(dynamic_cast<CModuleSource*>(first));
    blocks.OnLButtonDown(centre(1011));
    CModule* second = Tree().GetSelectedPage();
    ASSERT_TRUE(dynamic_cast<CModuleSource*>(second));
    EXPECT_NE(first->GetDocument(), second->GetDocument());
    blocks.OnLButtonDown(centre(1011));
    EXPECT_EQ(Tree().GetSelectedPage(), first) << "after the last camera the first comes again";

    // No page edits "MAIL", nor the background: the first item is chosen.
    const wxTreeItemId firstItem = FindItem(a->GetTitle());
    blocks.OnLButtonDown(centre(1020));
    EXPECT_EQ(Tree().GetSelection(), firstItem);
    Select("Motion Detection", b);
    blocks.OnLButtonDown(POINT{2, 300});
    EXPECT_EQ(Tree().GetSelection(), firstItem);
}

TEST_F(ModuleWindow, EveryImageWorkerWaitsWhileTheWindowIsOpen) {
    ASSERT_TRUE(FrameOf(*a)->GetListView()->IsWorkerRunning());
    OpenWindowFrom(*b);
    EXPECT_FALSE(FrameOf(*a)->GetListView()->IsWorkerRunning());
    EXPECT_FALSE(FrameOf(*b)->GetListView()->IsWorkerRunning());
    CloseWindow();
    EXPECT_TRUE(FrameOf(*a)->GetListView()->IsWorkerRunning());
    EXPECT_TRUE(FrameOf(*b)->GetListView()->IsWorkerRunning());
}

} // namespace

namespace {

// Ctrl+Tab typed on the X display, as a user types it, into this process's window with the
// caption (other tests may show a window of the same caption on the display).
void TypeCtrlTab(const wxFrame& window) {
    const std::string command = "xdotool search --all --pid " + std::to_string(getpid()) +
                                " --name '^" + window.GetTitle().utf8_string() +
                                "$' windowfocus --sync key ctrl+Tab";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST_F(ModuleWindow, CtrlTabAlternatesTheFocusBetweenTreeAndPage) {
    OpenWindowFrom(*b);
    m_window->Raise();
    Tree().SetFocus();
    RunFor(300);
    CModule* page = m_window->GetPageFrame()->GetActivePage();
    auto focusIsOnPage = [page] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
            if (w == page) {
                return true;
            }
        }
        return false;
    };
    // A loaded display delivers the keys late: wait for the focus to move, within a bound.
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int waited = 0; waited < 10000 && !done(); waited += 50) {
            RunFor(50);
        }
        return done();
    };
    TypeCtrlTab(*m_window);
    EXPECT_TRUE(waitFor(focusIsOnPage));
    TypeCtrlTab(*m_window);
    EXPECT_TRUE(waitFor([this] { return wxWindow::FindFocus() == &Tree(); }));
}

} // namespace
