#pragma once

#include "support/peer_process.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace qm::test {

// An X display of the test's own (Xvfb), optionally with a window manager (openbox): what other
// tests show or set on the shared display meanwhile (the active window, a window manager of
// their own, windows that take the focus) cannot reach it. While this object lives DISPLAY
// names it, for the programs the test starts and for new connections of its own; the toolkit
// of a window test stays on the shared display.
class PrivateDisplay {
public:
    explicit PrivateDisplay(bool windowManager = false);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The server runs, and the window manager manages it where one was asked for.
    bool Ready() const { return m_ready; }

private:
    std::optional<std::string> m_sharedDisplay;
    PeerProcess m_server;
    pid_t m_windowManager = -1;
    bool m_ready = false;
};

} // namespace qm::test
