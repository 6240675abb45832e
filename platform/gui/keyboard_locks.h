#pragma once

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

// Shows the Caps, Num and Scroll Lock keys in three panes from firstPane on: a lock that is on
// its text of the string table ("CAP", "NUM", "SCRL"), one that is off nothing. Only a pane whose
// text changes is written, so it may run after every burst of events.
void ShowKeyboardLocks(wxStatusBar& bar, int firstPane);

} // namespace qm::gui
