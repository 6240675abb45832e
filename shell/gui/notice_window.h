#pragma once

#include "shell/notice_board.h"

#include <functional>
#include <wx/dialog.h>

class wxListBox;
class wxTextCtrl;

// The notices of this run: a list, newest first, and the whole text of the one chosen. It never
// waits for the user; closing it only hides it, for the menu to show it again.
class CNoticeWindow : public wxDialog {
public:
    // closed: the user closed the window.
    CNoticeWindow(wxWindow* parent, std::function<void()> closed);

    // Lists the entries and shows the newest. A window not yet on screen comes up without taking
    // the keyboard from what the user is doing, unless activate.
    void ShowEntries(const std::deque<CNoticeBoard::Entry>& entries, bool activate);

private:
    // Lists the entries with the row chosen.
    void FillList(int selected);
    void ShowText(int row);
    void OnClose(wxCloseEvent& event);

    std::function<void()> m_closed;
    std::deque<CNoticeBoard::Entry> m_entries;
    wxListBox* m_list;
    wxTextCtrl* m_text;
};
