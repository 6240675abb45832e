#pragma once

#include <wx/string.h>

class wxStatusBar;

namespace qm::gui {

// Which lock keys of the keyboard are on, as the X server's indicators say.
struct KeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// False when there is no X display; the locks then read as off.
bool ReadKeyboardLocks(KeyboardLocks& locks);

// The texts the status bar shows for a lock key that is on ("CAP", "NUM", "SCRL").
struct KeyboardLockTexts {
    wxString caps;
    wxString num;
    wxString scroll;
};
// Shows the locks in three panes from firstPane on: a lock that is on its text, one that is off
// nothing. Only a pane whose text changes is written, so it may run after every burst of events.
void ShowKeyboardLocks(wxStatusBar& bar, int firstPane, const KeyboardLockTexts& texts);

} // namespace qm::gui
