#pragma once

#include <cstdint>

// When a device that fell silent is opened again: at once the first time, then after a pause
// that doubles from five seconds up to a minute, until it delivers a frame again. The schedule
// belongs to the source, so a device is tried at this pace however many cameras share it.
class CReopenSchedule {
public:
    static constexpr std::uint64_t kFirstPauseMs = 5000;
    static constexpr std::uint64_t kLongestPauseMs = 60000;

    bool IsDue(std::uint64_t now) const { return m_attempts == 0 || now >= m_nextAttempt; }
    // A reopen was tried at now; the next one waits the pause.
    void Attempted(std::uint64_t now, bool opened);
    // The device delivers again.
    void Reset();
    // Tried at least once since the device last delivered.
    bool IsRetrying() const { return m_attempts > 0; }
    // The last try found no device to open: every camera on it waits.
    bool IsDeviceAway() const { return m_attempts > 0 && !m_lastOpened; }
    std::uint64_t GetNextAttempt() const { return m_nextAttempt; }

private:
    int m_attempts = 0;
    bool m_lastOpened = false;
    std::uint64_t m_nextAttempt = 0;
};
