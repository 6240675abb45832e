#pragma once

#include "platform/user_services.h"

#include <ctime>
#include <deque>

// The notices of this run that the user can read again, newest first. While the notices are on
// screen a repeat of one of them (same kind, same camera) is counted in it instead of standing
// as a new one; once the user has closed them, a repeat is news again.
class CNoticeBoard {
public:
    struct Entry {
        qm::Notice notice;
        std::time_t first = 0;
        std::time_t last = 0;
        int count = 1;
        // Came while the notices were last on screen; only these take repeats.
        bool showing = true;
    };

    // At most this many are kept; the oldest go first.
    static constexpr size_t kKept = 20;

    // True for a new entry, false for a repeat counted in a showing one (which moves to the top).
    bool Add(const qm::Notice& notice, std::time_t when);
    // The user closed the notices.
    void Closed();

    const std::deque<Entry>& Entries() const { return m_entries; }

private:
    std::deque<Entry> m_entries;
};
