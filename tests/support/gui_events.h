#pragma once

#include <chrono>
#include <functional>
#include <wx/app.h>
#include <wx/evtloop.h>

namespace qm::test {

// Whether the idle handlers run after each round of events too: the update-UI of menus and
// tool bars, a frame's layout after a page changed, the program's own idle work.
enum class IdleHandlers { Skip, Run };

// Runs the GUI thread's events (timers, sockets, posted messages, CallAfter) until done; false
// when the limit passed first.
inline bool RunEventsUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(60),
                           IdleHandlers idle = IdleHandlers::Skip) {
    const auto end = std::chrono::steady_clock::now() + limit;
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
        if (idle == IdleHandlers::Run) {
            wxTheApp->ProcessIdle();
        }
    }
    return true;
}

// Runs them for a while, as a user's pause between two keys lets them run.
inline void RunEventsFor(std::chrono::milliseconds duration,
                         IdleHandlers idle = IdleHandlers::Skip) {
    const auto end = std::chrono::steady_clock::now() + duration;
    RunEventsUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration, idle);
}

// Runs a few rounds of them and of the idle handlers, however long each takes: what one step
// of a test set going (a CallAfter, a size event, the update-UI after it) has run when it looks.
// Each round waits a little for an event, then yields, which dispatches every one waiting.
inline void RunEventRounds(int rounds) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    for (int round = 0; round < rounds; ++round) {
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

} // namespace qm::test
