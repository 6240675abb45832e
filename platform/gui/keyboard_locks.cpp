#include "platform/gui/keyboard_locks.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <mutex>

namespace qm::gui {
namespace {

// One connection for the program's life: the status bar asks after every burst of events.
Display* LockDisplay() {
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

} // namespace qm::gui
