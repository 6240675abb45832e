/*
 * Tests a tab strip window's hit testing, tab widths and view switching. The fixture puts a 500 by
 * 300 strip with three tabs, each making a plain panel, into a frame, and logs every index passed
 * to the activation handler. TearDown deletes the frame, which takes the strip and its panels with
 * it.
 */
#include "shell/gui/tab_strip_wnd.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

namespace {

class TabStrip : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxPoint(40, 40), wxSize(500, 300));
        m_strip = new CTabStripWnd(m_frame, 4677);
        m_strip->SetSize(0, 0, 500, 300);
        for (const char* label :
             {"List View", "TimeView", "A label longer than any of the program's own"}) {
            ASSERT_TRUE(m_strip->AddTab(
                label, [](wxWindow* parent, int id) { return new wxPanel(parent, id); }));
        }
        // Only the index is logged; the handler's second argument is ignored.
        m_strip->SetActivationHandler([this](int index, int) { m_activated.push_back(index); });
    }
    void TearDown() override { delete m_frame; }

    wxFrame* m_frame = nullptr;
    CTabStripWnd* m_strip = nullptr;
    std::vector<int> m_activated;
};

// The active tab reaches two pixels higher; the base line below the tabs hits nothing.
TEST_F(TabStrip, HitTestsFollowTheTabBounds) {
    struct Case {
        int y;
        int activeHit;
        int inactiveHit;
    };
    // At column 3, inside the active first tab, rows 5 to 27 hit tab 0; the inactive second tab
    // begins only at row 7.
    const Case cases[] = {{4, -1, -1}, {5, 0, -1},   {6, 0, -1},  {7, 0, 1},
                          {27, 0, 1},  {28, -1, -1}, {40, -1, -1}};
    m_strip->MeasureTabs();
    // Finds tab 1's first column on row 15 and steps two pixels in, so the probe sits inside the
    // tab rather than on its edge.
    const int inactiveX = [&] {
        for (int x = 0; x < 500; ++x) {
            if (m_strip->HitTest(x, 15) == 1) {
                return x + 2;
            }
        }
        return -1;
    }();
    ASSERT_GT(inactiveX, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(m_strip->HitTest(3, c.y), c.activeHit) << "y " << c.y;
        EXPECT_EQ(m_strip->HitTest(inactiveX, c.y), c.inactiveHit) << "y " << c.y;
    }
    EXPECT_EQ(m_strip->HitTest(499, 15), -1);
}

// A tab's label is written in the desktop's own font, as large as the text of the views below it:
// the first tab ends where its label in that font and the tab's padding end.
TEST_F(TabStrip, TabLabelsAreWrittenInTheDesktopsFont) {
    m_strip->MeasureTabs();
    int firstTabEnd = 0;
    // Walks right along row 15 until the next column leaves tab 0, leaving the last column of tab
    // 0.
    while (m_strip->HitTest(firstTabEnd + 1, 15) == 0) {
        ++firstTabEnd;
    }
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    constexpr int kTabPadding = 17;
    int labelWidth = 0;
    m_strip->GetTextExtent("List View", &labelWidth, nullptr, nullptr, nullptr, &font);
    EXPECT_EQ(firstTabEnd, labelWidth + kTabPadding);
}

TEST_F(TabStrip, OnlyTheActiveViewIsShownAndChangesAreReported) {
    EXPECT_TRUE(m_strip->GetView(0)->IsShown());
    EXPECT_FALSE(m_strip->GetView(1)->IsShown());
    m_strip->SetActiveTab(0);
    // Tab 0 is already active and -1 names no tab, so neither call may report.
    m_strip->SetActiveTab(-1);
    EXPECT_TRUE(m_activated.empty());
    m_strip->SetActiveTab(2);
    EXPECT_FALSE(m_strip->GetView(0)->IsShown());
    EXPECT_TRUE(m_strip->GetView(2)->IsShown());
    EXPECT_EQ(m_activated, std::vector<int>{2});
    // A hidden view is still laid out: 500 - 2 - 2 = 496 wide and 300 - 34 - 2 = 264 high.
    EXPECT_EQ(m_strip->GetView(1)->GetPosition(), wxPoint(2, 34));
    EXPECT_EQ(m_strip->GetView(1)->GetSize(), wxSize(496, 264));
}

} // namespace
