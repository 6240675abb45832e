#pragma once

#include <chrono>
#include <functional>
#include <wx/app.h>
#include <wx/evtloop.h>

namespace qm::test {

// Runs the GUI thread's events (timers, sockets, posted messages, CallAfter) until done; false
// when the limit passed first.
inline bool RunEventsUntil(const std::function<bool()>& done,
                           std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

// Runs them for a while, as a user's pause between two keys lets them run.
inline void RunEventsFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    RunEventsUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

} // namespace qm::test
