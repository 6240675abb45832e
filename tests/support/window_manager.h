#pragma once

#include "platform/child_process.h"
#include "support/gui_events.h"

#include <chrono>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace qm::test {

// Decorations and placement are the window manager's business: a test that judges them runs
// one, openbox, when the display has none, and ends it again.
class ScopedWindowManager {
public:
    ScopedWindowManager() {
        if (Running()) {
            return;
        }
        char* argv[] = {const_cast<char*>("openbox"), nullptr};
        if (posix_spawnp(&m_started, "openbox", nullptr, nullptr, argv, environ) == 0) {
            RunEventsUntil(Running, std::chrono::seconds(10));
        }
    }
    ~ScopedWindowManager() {
        if (m_started > 0) {
            kill(m_started, SIGTERM);
            waitpid(m_started, nullptr, 0);
        }
    }
    ScopedWindowManager(const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

    static bool Running() {
        return qm::RunChildProcess({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, "",
                                   std::chrono::seconds(10))
                   .output.find("window id") != std::string::npos;
    }

private:
    pid_t m_started = 0;
};

} // namespace qm::test
