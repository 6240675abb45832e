#pragma once

#include <cstdint>
#include <functional>

// A capture window's frame timer. The tickers running at the same interval share one timer and
// tick one after the other in its turn, so that cameras at one rate wake the GUI thread once a
// period between them rather than once each (with a timer per window, sixteen cameras at two
// frames a second woke it 32 times a second for the timers alone, each wake a pass of the event
// loop and of idle processing). A ticker that starts joins the rhythm of those already running
// at its interval: its first tick comes within one interval. GUI thread only.
class FrameTicker {
public:
    explicit FrameTicker(std::function<void()> onTick);
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    // Ticks every intervalMs (at least 1) from now on; at the interval it already ticks at, it
    // goes on as it was.
    void Start(int intervalMs);
    void Stop();
    bool IsRunning() const { return m_intervalMs > 0; }

    // The timers running for all tickers: one per interval in use.
    static int RunningTimers();

private:
    std::function<void()> m_onTick;
    int m_intervalMs = 0;
    // The ticker's place in its interval's turn; a new one each start.
    std::uint64_t m_turn = 0;

    friend class FrameTickGroup;
};
