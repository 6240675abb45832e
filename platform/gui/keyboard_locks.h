#pragma once

#include <cstdint>
#include <functional>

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

// The locks for a window that shows them after every burst of events: each reading is a round
// trip to the X server, so the server is asked again only after a key was pressed or once the
// last answer is older than the interval; in between the last answer stands.
class KeyboardLocksCache {
public:
    using Reader = std::function<bool(KeyboardLocks&)>;
    static constexpr std::uint64_t kIntervalMs = 250;

    explicit KeyboardLocksCache(Reader reader = ReadKeyboardLocks);

    // A key went down: the next Get asks the server.
    void KeyPressed() { m_stale = true; }
    // The reader's answer, fresh or kept.
    bool Get(KeyboardLocks& locks);

private:
    Reader m_reader;
    bool m_stale = true;
    bool m_read = false;
    std::uint64_t m_readAt = 0;
    KeyboardLocks m_locks;
};

// Shows the Caps, Num and Scroll Lock keys in three panes from firstPane on: a lock that is on
// its text of the string table ("CAP", "NUM", "SCRL"), one that is off nothing. Only a pane whose
// text changes is written, and the server is asked only as the cache allows, so it may run
// after every burst of events.
void ShowKeyboardLocks(wxStatusBar& bar, int firstPane, KeyboardLocksCache& locks);

} // namespace qm::gui
