#pragma once

#include "platform/win_types.h"

#include <atomic>

// The camera's alarm engine. Whether monitoring runs is asked from worker threads too (the
// keyword expander's "&Switcher&"), so the flag is atomic; the capture window sets it on the GUI
// thread as it starts and stops.
class CActionHandler {
public:
    BOOL IsRunning() const { return m_running.load() ? TRUE : FALSE; }
    void SetRunning(BOOL running) { m_running.store(running != FALSE); }

private:
    std::atomic<bool> m_running{false};
};
