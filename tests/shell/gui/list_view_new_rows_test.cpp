// A new picture costs the image list only what changes on screen: the control learns of rows
// below its view when it needs them, or in one go a moment later. What the user sees and chooses
// stays as it was.
#include "engine/image_entry.h"
#include "list_view_fixture.h"
#include "platform/window_messages.h"
#include "shell/gui/playback_dlg.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <wx/event.h>

namespace {

using qm::test::ListViewWindow;

std::string PictureName(int hour, int minute) {
    char name[32];
    std::snprintf(name, sizeof name, "us_26-12-15_%02d-%02d-00.jpg", hour, minute);
    return name;
}

// Sixty pictures, more than the list shows, oldest first.
void OpenSixty(ListViewWindow& window) {
    for (int minute = 0; minute < 60; ++minute) {
        window.AddEmptyFile(PictureName(9, minute));
    }
    window.Open();
    // The playback pane lets go of the latest picture, which it would choose in the list.
    window.Frame().GetPlaybackPane()->SetButtonState(0);
    ASSERT_EQ(window.View().GetRows().size(), 60u);
    ASSERT_LT(window.List().GetCountPerPage(), 50);
}

void Scroll(ListViewWindow& window, wxEventType type) {
    wxScrollWinEvent event(type, 0, wxVERTICAL);
    event.SetEventObject(&window.List());
    window.List().ProcessWindowEvent(event);
    window.Pump(100);
}

long LastShownRow(const wxListCtrl& list) {
    return list.GetTopItem() + list.GetCountPerPage() - 1;
}

TEST(ListViewNewRows, RowsBelowTheViewComeLaterAndTheShownRowsStay) {
    ListViewWindow window;
    OpenSixty(window);
    window.SelectRows({1, 3});
    window.List().SetItemState(2, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    window.Pump(100);
    const long top = window.List().GetTopItem();

    for (int minute = 0; minute < 3; ++minute) {
        ASSERT_TRUE(window.AddRecord(PictureName(10, minute)));
    }
    // The control was not laid out again; its scroll bar learns of them in one go later.
    EXPECT_EQ(window.List().GetItemCount(), 60);
    window.Pump(100);
    const auto& rows = window.View().GetRows();
    ASSERT_EQ(rows.size(), 63u);
    EXPECT_EQ(rows.back()->BuildFileName(), PictureName(10, 2));
    EXPECT_TRUE(window.PumpUntil([&] { return window.List().GetItemCount() == 63; }));
    EXPECT_EQ(window.List().GetTopItem(), top);
    EXPECT_EQ(window.SelectedRows(), (std::vector<long>{1, 3}));
    EXPECT_EQ(window.FocusedRow(), 2);
    EXPECT_EQ(qm::SendMessage(window.Camera().GetListView(), UM_GETIMAGECOUNT, 0, 0), 63);

    // Scrolled to the end at once, the list shows the new rows: the scroll is measured against
    // the layout of every row, though the control lays a new count out only at idle time.
    Scroll(window, wxEVT_SCROLLWIN_BOTTOM);
    EXPECT_EQ(window.List().GetScrollRange(wxVERTICAL), 63);
    EXPECT_GE(LastShownRow(window.List()), 61);
    EXPECT_EQ(window.List().GetItemText(62, 0).utf8_string(), PictureName(10, 2));
    EXPECT_EQ(window.SelectedRows(), (std::vector<long>{1, 3}));

    // With the last row in view the next one comes in at once.
    ASSERT_TRUE(window.AddRecord(PictureName(10, 3)));
    EXPECT_EQ(window.List().GetItemCount(), 64);
}

// Each way to rows by their numbers first gives the control every row.
TEST(ListViewNewRows, ChoosingRowsReachesRowsTheControlWasNotToldOf) {
    struct Case {
        const char* name;
        std::function<void(ListViewWindow&)> choose;
        std::function<void(ListViewWindow&)> check;
    };
    const Case cases[] = {
        {"the last picture",
         [](ListViewWindow& window) {
             window.View().SelectImage(nullptr, CQMListView::kSelectLast);
             window.Pump(100);
         },
         [](ListViewWindow& window) {
             EXPECT_EQ(window.FocusedRow(), 61);
             EXPECT_GE(LastShownRow(window.List()), 61);
         }},
        {"select all", [](ListViewWindow& window) { window.View().OnSelectAll(); },
         [](ListViewWindow& window) { EXPECT_EQ(window.SelectedRows().size(), 62u); }},
        {"sort by name", [](ListViewWindow& window) { window.View().OnColumnClick(0); },
         [](ListViewWindow& window) {
             EXPECT_EQ(window.RowNames().front(), PictureName(9, 0));
             EXPECT_EQ(window.RowNames().back(), PictureName(10, 1));
         }},
        {"another window size",
         [](ListViewWindow& window) {
             window.Frame().Restore();
             window.Frame().SetSize(600, 500);
             window.Pump(200);
         },
         [](ListViewWindow&) {}},
        {"a line down", [](ListViewWindow& window) { Scroll(window, wxEVT_SCROLLWIN_LINEDOWN); },
         [](ListViewWindow& window) { EXPECT_EQ(window.List().GetTopItem(), 1); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ListViewWindow window;
        OpenSixty(window);
        ASSERT_TRUE(window.AddRecord(PictureName(10, 0)));
        ASSERT_TRUE(window.AddRecord(PictureName(10, 1)));
        ASSERT_EQ(window.List().GetItemCount(), 60);
        each.choose(window);
        EXPECT_EQ(window.List().GetItemCount(), 62);
        each.check(window);
    }
}

// Newest first, a new picture comes in at the top: the rows below it move down, and the chosen
// and focused rows with them, whether the top is in view or scrolled away.
TEST(ListViewNewRows, SelectionAndFocusStayOnTheirPicturesWhenRowsMoveDown) {
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled down" : "top in view");
        ListViewWindow window;
        OpenSixty(window);
        window.View().OnColumnClick(1);
        ASSERT_EQ(window.View().GetSort(), -2);
        const long first = scrolled ? 20 : 1;
        if (scrolled) {
            window.List().EnsureVisible(55);
            window.Pump(100);
            ASSERT_GT(window.List().GetTopItem(), 2);
        }
        window.SelectRows({first, first + 2});
        window.List().SetItemState(first + 1, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        const auto chosen = window.View().GetRows();
        const long top = window.List().GetTopItem();

        CImageEntry* added = window.AddRecord(PictureName(10, 0));
        ASSERT_TRUE(added);
        window.Pump(100);
        const auto& rows = window.View().GetRows();
        ASSERT_EQ(rows.size(), 61u);
        EXPECT_EQ(rows.front(), added);
        EXPECT_EQ(window.List().GetItemText(0, 0).utf8_string(), PictureName(10, 0));
        EXPECT_EQ(window.SelectedRows(), (std::vector<long>{first + 1, first + 3}));
        EXPECT_EQ(rows[first + 1], chosen[first]);
        EXPECT_EQ(rows[first + 3], chosen[first + 2]);
        EXPECT_EQ(window.FocusedRow(), first + 2);
        EXPECT_EQ(window.List().GetTopItem(), top);
        EXPECT_EQ(window.List().GetItemText(top, 0).utf8_string(), rows[top]->BuildFileName());
    }
}

// The worker hands back a deleted picture the control was never told of: only its row goes.
TEST(ListViewNewRows, ARowTheControlWasNotToldOfLeavesWhenItsPictureIsDeleted) {
    ListViewWindow window;
    OpenSixty(window);
    CImageEntry* added = window.AddRecord(PictureName(10, 0));
    ASSERT_TRUE(added);
    ASSERT_TRUE(window.AddRecord(PictureName(10, 1)));
    ASSERT_EQ(window.List().GetItemCount(), 60);
    added->m_flags.fetch_or(IEF_DELETE);
    window.View().OnImageDone(reinterpret_cast<WPARAM>(added), 60);
    const auto& rows = window.View().GetRows();
    ASSERT_EQ(rows.size(), 61u);
    EXPECT_EQ(window.Camera().GetImages().size(), 61u);
    EXPECT_EQ(rows.back()->BuildFileName(), PictureName(10, 1));
    EXPECT_EQ(window.List().GetItemCount(), 60);
    window.View().OnSelectAll();
    EXPECT_EQ(window.List().GetItemCount(), 61);
    EXPECT_EQ(window.List().GetItemText(60, 0).utf8_string(), PictureName(10, 1));
}

} // namespace
