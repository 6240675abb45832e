#pragma once

namespace qm::gui {

// Which lock keys of the keyboard are on, as the X server's indicators say.
struct KeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// False when there is no X display; the locks then read as off.
bool ReadKeyboardLocks(KeyboardLocks& locks);

} // namespace qm::gui
