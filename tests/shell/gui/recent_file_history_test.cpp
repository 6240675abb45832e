#include "shell/gui/recent_file_history.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/menu.h>

namespace {

// The menu's items from the top: "-" for a separator, "file" for a recent file, else the label.
std::vector<std::string> Items(const wxMenu& menu) {
    std::vector<std::string> items;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            items.push_back("-");
        } else if (item->GetId() >= wxID_FILE1 && item->GetId() <= wxID_FILE9) {
            items.push_back("file");
        } else {
            items.push_back(item->GetItemLabelText().utf8_string());
        }
    }
    return items;
}

TEST(RecentFileHistory, TheFilesStandAboveExitWhateverHappensToThem) {
    wxMenu menu;
    menu.Append(wxID_OPEN, "Open");
    menu.AppendSeparator();
    menu.Append(wxID_EXIT, "Exit");
    CRecentFileHistory history(9);
    history.AddFileToHistory("/cams/a.qlm");
    history.UseMenu(&menu);
    history.AddFilesToMenu(&menu);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Open", "-", "file", "-", "Exit"}));

    history.AddFileToHistory("/cams/b.qlm");
    history.AddFileToHistory("/cams/c.qlm");
    EXPECT_EQ(Items(menu),
              (std::vector<std::string>{"Open", "-", "file", "file", "file", "-", "Exit"}));
    EXPECT_NE(menu.FindItem(wxID_FILE1)->GetItemLabelText().Find("c.qlm"), wxNOT_FOUND)
        << "the newest first";

    for (int left = 2; left >= 0; --left) {
        history.RemoveFileFromHistory(0);
    }
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Open", "-", "Exit"}));
    history.RemoveMenu(&menu);
}

} // namespace
