#include "platform/gui/active_window.h"
#include "support/private_display.h"
#include "support/program_process.h"

#include <chrono>
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Plays the window manager of a display of its own (the active window is the display's, and
// other tests on the shared one name theirs): names a window of its own as active and watches
// the root window for the request to iconify it.
class FakeWindowManager {
public:
    FakeWindowManager() : m_display(m_own.Ready() ? XOpenDisplay(nullptr) : nullptr) {
        if (!m_display) {
            return;
        }
        Window root = DefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(m_display, root, SubstructureNotifyMask);
        m_activeAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        m_changeState = XInternAtom(m_display, "WM_CHANGE_STATE", False);
    }
    ~FakeWindowManager() {
        if (!m_display) {
            return;
        }
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

    void SetActive(Window window) {
        XChangeProperty(m_display, DefaultRootWindow(m_display), m_activeAtom, XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&window), 1);
        XSync(m_display, False);
    }
    bool Ready() const { return m_display; }
    Window Own() const { return m_window; }

    // The window whose iconifying was asked for; None when nothing came.
    Window IconifyRequest() {
        Window requested = None;
        qm::test::WaitFor(
            [&] {
                while (requested == None && XPending(m_display)) {
                    XEvent event;
                    XNextEvent(m_display, &event);
                    if (event.type == ClientMessage &&
                        event.xclient.message_type == m_changeState &&
                        event.xclient.data.l[0] == IconicState) {
                        requested = event.xclient.window;
                    }
                }
                return requested != None;
            },
            std::chrono::seconds(30));
        return requested;
    }

private:
    qm::test::PrivateDisplay m_own;
    Display* m_display;
    Window m_window = None;
    Atom m_activeAtom;
    Atom m_changeState;
};

TEST(ActiveWindow, TheActiveWindowIsAskedToIconify) {
    FakeWindowManager manager;
    ASSERT_TRUE(manager.Ready());
    manager.SetActive(manager.Own());
    ASSERT_TRUE(qm::gui::MinimizeActiveWindow());
    EXPECT_EQ(manager.IconifyRequest(), manager.Own());
}

TEST(ActiveWindow, WithoutAnActiveWindowNothingIsSent) {
    FakeWindowManager manager;
    ASSERT_TRUE(manager.Ready());
    manager.SetActive(None);
    EXPECT_FALSE(qm::gui::MinimizeActiveWindow());
}

} // namespace
