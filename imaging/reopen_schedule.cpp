/*
 * Sets the next reopen time, doubling a five-second pause for each earlier attempt.
 */
#include "imaging/reopen_schedule.h"

#include <algorithm>

void CReopenSchedule::Attempted(std::uint64_t now, bool opened) {
    std::uint64_t pause = kFirstPauseMs;
    // Attempts 0 to 3 wait 5, 10, 20 and 40 s; later ones wait 60.
    for (int doubled = 0; doubled < m_attempts && pause < kLongestPauseMs; ++doubled) {
        pause *= 2;
    }
    ++m_attempts;
    m_lastOpened = opened;
    m_nextAttempt = now + std::min(pause, kLongestPauseMs);
}

void CReopenSchedule::Reset() {
    m_attempts = 0;
    m_lastOpened = false;
    m_nextAttempt = 0;
}
