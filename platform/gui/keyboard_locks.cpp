#include "platform/gui/keyboard_locks.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <mutex>
#include <utility>
#include <wx/statusbr.h>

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

void ShowKeyboardLocks(wxStatusBar& bar, int firstPane, const KeyboardLockTexts& texts) {
    KeyboardLocks locks;
    ReadKeyboardLocks(locks);
    const std::pair<bool, const wxString*> panes[] = {
        {locks.caps, &texts.caps}, {locks.num, &texts.num}, {locks.scroll, &texts.scroll}};
    int pane = firstPane;
    for (const auto& [on, text] : panes) {
        const wxString shown = on ? *text : wxString();
        if (pane < bar.GetFieldsCount() && bar.GetStatusText(pane) != shown) {
            bar.SetStatusText(shown, pane);
        }
        ++pane;
    }
}

} // namespace qm::gui
