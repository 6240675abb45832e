#pragma once

#include <functional>

class wxCloseEvent;
class wxMenu;
class wxPoint;
class wxWindow;

// The one rule for every close request (the close signals, the tray's Exit, the Exit command,
// the main window's and a camera window's close): it never runs inside another window's modal
// loop or a nested prompt, which would free what that loop still works on. While one runs, the
// close is put off; the innermost dialog is ended as its Cancel ends it (the toolkit's own page
// setup, print and colour dialogs included), a message box as its safe answer (OK, No or
// Cancel), and once its loop has returned the close comes again, until none is left. Only a
// save prompt is waited for: its answer decides whether the close goes on. Everything here runs
// on the GUI thread.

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
// does (a wait the running close shows), a save prompt is left to its answer; nothing comes
// again afterwards.
void EndInnermostDialog();

// While one lives, the message boxes shown are save prompts, which a close waits for; during an
// unwatched close only until kUnwatchedSavePromptWaitMs after its first request, or until the
// next request. What a prompt's answer opens (the Save As chooser, its question whether to
// replace a file) belongs to the prompt: an unwatched close waits for it as long, then ends it
// as its Cancel, and the prompt counts as unanswered.
class CSavePrompt {
public:
    CSavePrompt();
    ~CSavePrompt();
    CSavePrompt(const CSavePrompt&) = delete;
    CSavePrompt& operator=(const CSavePrompt&) = delete;

    // True when an unwatched close ended the prompt (or kept it from showing) before anybody
    // answered: its Cancel then means nobody was there.
    bool Unanswered() const;
};

// While one lives, the program's close runs: a message box shown meanwhile that is no save
// prompt does not show, but gets the answer a close gives it at once.
class CCloseRunning {
public:
    CCloseRunning();
    ~CCloseRunning();
    CCloseRunning(const CCloseRunning&) = delete;
    CCloseRunning& operator=(const CCloseRunning&) = delete;
};

// A dialog whose Cancel alone would leave behind what a closing program must not (a file half
// written, a program started for it): every such dialog that runs is told when a close is asked,
// before the innermost one ends.
class CCloseAwareDialog {
public:
    virtual void OnCloseAsked() = 0;

protected:
    ~CCloseAwareDialog() = default;
};

// A close that nobody may be watching, the close signals': from now on the waits a close shows
// (CCloseWaitDlg) end as their Cancel ends them once kUnwatchedCloseWaitMs have passed, and save
// prompts once kUnwatchedSavePromptWaitMs have. A second request ends every such wait at once.
constexpr int kUnwatchedCloseWaitMs = 2000;
constexpr int kUnwatchedSavePromptWaitMs = 30000;
void NoteUnwatchedClose();
// The program's close was cancelled (a save prompt's Cancel): the waits of a later close are its
// own, and a prompt of a later close waits for its answer.
void ForgetUnwatchedClose();
bool IsUnwatchedClose();
// True once an unwatched close has waited its time.
bool IsUnwatchedCloseOverdue();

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
