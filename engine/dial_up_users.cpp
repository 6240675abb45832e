#include "engine/dial_up_users.h"

#include <chrono>
#include <thread>

namespace {

// A fresh dial-up line needs a moment before the first connection over it works.
constexpr auto kLineSettleTime = std::chrono::milliseconds(1000);

} // namespace

BOOL CDialUpUsers::Acquire(DWORD users, const std::function<BOOL()>& dialIn) {
    std::lock_guard lock(m_lock);
    const DWORD added = users & ~m_users;
    m_users |= users;
    if (!m_connected) {
        if (dialIn && dialIn()) {
            m_connected = true;
            std::this_thread::sleep_for(kLineSettleTime);
        } else {
            // Users of a line that never came up would keep a later line from hanging up.
            m_users &= ~added;
        }
    }
    return m_connected ? TRUE : FALSE;
}

void CDialUpUsers::Reserve(DWORD users) {
    std::lock_guard lock(m_lock);
    m_users |= users;
}

BOOL CDialUpUsers::Release(DWORD users, const std::function<BOOL()>& hangUp) {
    std::lock_guard lock(m_lock);
    m_users &= ~users;
    if (m_users == 0 && m_connected && hangUp && hangUp()) {
        m_connected = false;
        return TRUE;
    }
    return FALSE;
}
