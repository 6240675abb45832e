/*
 * Checks that the recent-file items of a wxWidgets menu stay between the separator under "Open"
 * and the one over "Exit" as files are added and removed, and that the program's document manager
 * keeps ten of them. Items reduces a menu to a list of strings so each test can compare the whole
 * menu at once. Each test builds a menu, attaches the history to it, changes the history, compares
 * the menu and detaches before the menu goes out of scope. The second test also clicks the last
 * recent-file id to check it reaches the manager's handler for a file that no longer exists.
 */
#include "shell/gui/recent_file_history.h"

#include <gtest/gtest.h>
#include <optional>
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
        } else if (item->GetId() >= wxID_FILE1 && item->GetId() <= kLastRecentFileId) {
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
    // The 9 is the most files this history keeps; this test never adds more than three.
    CRecentFileHistory history(9);
    history.AddFileToHistory("/cams/a.qlm");
    // The menu is attached first and then filled with the one file already in the history, so the
    // first comparison shows that file below "Open".
    history.UseMenu(&menu);
    history.AddFilesToMenu(&menu);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Open", "-", "file", "-", "Exit"}));

    // Once the menu is attached, each new file shows up in it without another AddFilesToMenu call.
    history.AddFileToHistory("/cams/b.qlm");
    history.AddFileToHistory("/cams/c.qlm");
    EXPECT_EQ(Items(menu),
              (std::vector<std::string>{"Open", "-", "file", "file", "file", "-", "Exit"}));
    EXPECT_NE(menu.FindItem(wxID_FILE1)->GetItemLabelText().Find("c.qlm"), wxNOT_FOUND)
        << "the newest first";

    // Index 0 is removed three times because each removal moves the next file up to index 0.
    for (int left = 2; left >= 0; --left) {
        history.RemoveFileFromHistory(0);
    }
    // With no files left, their separator goes too, leaving only the one between "Open" and
    // "Exit".
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Open", "-", "Exit"}));
    history.RemoveMenu(&menu);
}

// The program's document manager notes which recent file a click named that is gone.
class DocManagerOfTheProgram : public CQuillmereDocManager {
public:
    // Stays empty until a click names a recent file that does not exist; n is the index in the
    // history, from 0.
    std::optional<unsigned> gone;

protected:
    // None of the /cams paths exist, so every click on a recent file ends up here.
    void OnMRUFileNotExist(unsigned n, const wxString&) override { gone = n; }
};

TEST(RecentFileHistory, TheProgramsDocumentManagerKeepsTenAboveExitAndOpensTheTenth) {
    wxMenu menu;
    menu.Append(wxID_OPEN, "Open");
    menu.AppendSeparator();
    menu.Append(wxID_EXIT, "Exit");
    DocManagerOfTheProgram manager;
    manager.FileHistoryUseMenu(&menu);
    // Eleven files go in, one more than are kept, so the oldest, c1, is pushed out.
    for (int n = 1; n <= 11; ++n) {
        manager.AddFileToHistory(wxString::Format("/cams/c%d.qlm", n));
    }
    ASSERT_EQ(manager.GetHistoryFilesCount(), 10u);
    // The newest file is at index 0, so index 9 holds c2, the oldest that remains.
    EXPECT_EQ(manager.GetHistoryFile(9), "/cams/c2.qlm") << "the oldest of the ten";
    std::vector<std::string> expected{"Open", "-"};
    expected.insert(expected.end(), 10, "file");
    expected.insert(expected.end(), {"-", "Exit"});
    EXPECT_EQ(Items(menu), expected);

    // kLastRecentFileId is the tenth item's id; its click has to map to history index 9.
    wxCommandEvent click(wxEVT_MENU, kLastRecentFileId);
    manager.ProcessEvent(click);
    EXPECT_EQ(manager.gone, 9u) << "the tenth file's item is handled, as the others are";
    manager.FileHistoryRemoveMenu(&menu);
}

} // namespace
