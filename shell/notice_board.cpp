/*
 * Keeps this run's notices newest first, finding a showing repeat by a linear search on kind and
 * camera.
 */
#include "shell/notice_board.h"

#include <algorithm>

bool CNoticeBoard::Add(const qm::Notice& notice, std::time_t when) {
    const auto showing = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.showing && entry.notice.kind == notice.kind &&
               entry.notice.camera == notice.camera;
    });
    if (showing != m_entries.end()) {
        // The entry is moved out before erase, which invalidates the iterator; its first time
        // stays, while text, last and count change.
        Entry repeated = std::move(*showing);
        m_entries.erase(showing);
        repeated.notice.text = notice.text;
        repeated.last = when;
        ++repeated.count;
        m_entries.push_front(std::move(repeated));
        return false;
    }
    m_entries.push_front({notice, when, when});
    // Only a new entry grows the deque, so the trim to kKept is needed only here.
    if (m_entries.size() > kKept) {
        m_entries.pop_back();
    }
    return true;
}

void CNoticeBoard::Closed() {
    for (Entry& entry : m_entries) {
        entry.showing = false;
    }
}
