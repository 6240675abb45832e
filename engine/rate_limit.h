#pragma once

#include <atomic>
#include <ctime>

// When a rate-limited alarm action last ran. Any thread may read and set it, as an atomic time.
class CRateLimit : public std::atomic<std::time_t> {
public:
    CRateLimit() : std::atomic<std::time_t>(0) {}
    using std::atomic<std::time_t>::operator=;

    // A limit of `seconds` after the last run still holds back a run at `now`.
    bool HoldsBack(bool limitOn, std::time_t seconds, std::time_t now) const {
        return limitOn && now < load() + seconds;
    }
    // The last run then lies at 01:00 on 1 January 1970, local time, as monitoring starts.
    void Open();
};
