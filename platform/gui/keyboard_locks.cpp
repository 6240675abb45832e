/*
 * Reads the X server's Caps, Num and Scroll Lock indicators by name over one program-wide
 * connection. The answer is cached for up to kIntervalMs, or until a key press marks it stale.
 * Status bar panes are written only where their shown text changes.
 */
#include "platform/gui/keyboard_locks.h"

#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/tick_clock.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <mutex>
#include <utility>
#include <wx/statusbr.h>

namespace qm::gui {
namespace {

// One connection for the program's life: the status bar asks after every burst of events.
Display* LockDisplay() {
    // Opened once on first use and never closed; a null result is kept as well, so a missing
    // display is not retried.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

bool IndicatorOn(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    Bool on = False;
    return atom != None && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) &&
           on;
}

} // namespace

bool ReadKeyboardLocks(KeyboardLocks& locks) {
    // Keeps two calls from using the shared Display at the same time.
    static std::mutex lock;
    std::lock_guard guard(lock);
    locks = {};
    Display* display = LockDisplay();
    if (!display) {
        return false;
    }
    locks.caps = IndicatorOn(display, "Caps Lock");
    locks.num = IndicatorOn(display, "Num Lock");
    locks.scroll = IndicatorOn(display, "Scroll Lock");
    return true;
}

KeyboardLocksCache::KeyboardLocksCache(Reader reader) : m_reader(std::move(reader)) {}

bool KeyboardLocksCache::Get(KeyboardLocks& locks) {
    const std::uint64_t now = TickCount();
    // m_stale starts true, so the first Get reads. The unsigned difference is the elapsed time:
    // read at 1000, a Get at 1249 keeps the answer, one at 1250 reads again.
    if (m_stale || now - m_readAt >= kIntervalMs) {
        m_read = m_reader(m_locks);
        m_readAt = now;
        m_stale = false;
    }
    locks = m_locks;
    return m_read;
}

void ShowKeyboardLocks(wxStatusBar& bar, int firstPane, KeyboardLocksCache& cache) {
    KeyboardLocks locks;
    cache.Get(locks);
    const std::pair<bool, UINT> panes[] = {{locks.caps, IDS_INDICATOR_CAPS},
                                           {locks.num, IDS_INDICATOR_NUM},
                                           {locks.scroll, IDS_INDICATOR_SCRL}};
    int pane = firstPane;
    for (const auto& [on, text] : panes) {
        const wxString shown = on ? LoadText(text) : wxString();
        // Panes past the bar's field count are skipped, and text that is unchanged is not set
        // again.
        if (pane < bar.GetFieldsCount() && bar.GetStatusText(pane) != shown) {
            bar.SetStatusText(shown, pane);
        }
        ++pane;
    }
}

} // namespace qm::gui
