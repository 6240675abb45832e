#pragma once

#include <functional>

class wxCloseEvent;
class wxMenu;
class wxPoint;
class wxWindow;

// The one rule for every close request (the close signals, the tray's Exit, the Exit command,
// the main window's and a camera window's close): it never runs inside another window's modal
// loop or a nested prompt, which would free what that loop still works on. While one runs, the
// close is put off; the innermost dialog is ended as its Cancel ends it, and once its loop has
// returned the close comes again, until none is left. A prompt that only its answer ends (a
// message box, such as a save prompt) is waited for. Everything here runs on the GUI thread.

// For a window's close handler, before anything else: true when the close was put off (and the
// event vetoed, where it may be); it comes again by itself. When it is not put off, the shown
// windows the closing one owns (the module settings window, a print preview) are closed first,
// as their own close box closes them.
bool PutOffClose(wxWindow& window, wxCloseEvent& event);
// The same for a close that is not a window's close event (a camera's document closing): key
// names the request so that asking twice retries once; retry asks again later. Holds do not put
// it off: the work they hold (the start-up) closes cameras of its own, a file that fails to open.
bool PutOffClose(const void* key, std::function<void()> retry);

// For a close asked while the same close already runs: the innermost dialog ends as its Cancel
// does (a wait the running close shows), a message box is left to its answer; nothing comes
// again afterwards.
void EndInnermostDialog();

// Work inside which no close may run although no dialog shows, such as the start-up: a close
// asked meanwhile calls cancel (which should cut the work short) and comes again once the hold
// has ended.
class CCloseHold {
public:
    explicit CCloseHold(std::function<void()> cancel);
    ~CCloseHold();
    CCloseHold(const CCloseHold&) = delete;
    CCloseHold& operator=(const CCloseHold&) = delete;

    void Cancel() const;

private:
    std::function<void()> m_cancel;
};

// The hold of a popup menu, which runs a loop of its own: a close asked meanwhile would take the
// window away under it, so it takes the menu down, as Escape does, and comes once the menu's loop
// has returned.
CCloseHold MenuCloseHold(wxMenu& menu);
// A window's popup menu, shown under that hold.
void PopupMenuHeld(wxWindow& window, wxMenu& menu, const wxPoint& at);
