/*
 * Opens its own X connection, reads the root window's _NET_ACTIVE_WINDOW property and asks for
 * that window to be iconified.
 */
#include "platform/gui/active_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qm::gui {
namespace {

Window ActiveWindow(Display* display) {
    // True looks up an existing atom only, so a server where no client has named it gives None and
    // nothing is read.
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active == None) {
        return None;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window window = None;
    // Only one item is asked for; any other type, format or count leaves window None.
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1) {
        // Format 32 properties come as longs, whatever the size of a window id.
        window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) {
        XFree(data);
    }
    return window;
}

} // namespace

bool MinimizeActiveWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const Window window = ActiveWindow(display);
    const bool sent =
        window != None && XIconifyWindow(display, window, DefaultScreen(display)) != 0;
    // Closing the display flushes the queued iconify request to the server.
    XCloseDisplay(display);
    return sent;
}

} // namespace qm::gui
