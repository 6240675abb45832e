#include "engine/action_handler.h"

#include <chrono>
#include <thread>

namespace {

// A fresh dial-up line needs a moment before the first connection over it works.
constexpr auto kLineSettleTime = std::chrono::milliseconds(1000);

} // namespace

BOOL CActionHandler::AcquireConnection(DWORD users) {
    std::lock_guard lock(m_connectionLock);
    const DWORD added = users & ~m_connectionUsers;
    m_connectionUsers |= users;
    if (!m_connected) {
        auto dialIn = GetActionTransports().dialIn;
        if (dialIn && dialIn(m_pDoc)) {
            m_connected = true;
            std::this_thread::sleep_for(kLineSettleTime);
        } else {
            // Users of a line that never came up would keep a later line from hanging up.
            m_connectionUsers &= ~added;
        }
    }
    return m_connected ? TRUE : FALSE;
}

void CActionHandler::ReserveConnection(DWORD users) {
    std::lock_guard lock(m_connectionLock);
    m_connectionUsers |= users;
}

BOOL CActionHandler::ReleaseConnection(DWORD users) {
    std::lock_guard lock(m_connectionLock);
    m_connectionUsers &= ~users;
    if (m_connectionUsers == 0 && m_connected) {
        auto hangUp = GetActionTransports().hangUp;
        if (hangUp && hangUp()) {
            m_connected = false;
            return TRUE;
        }
    }
    return FALSE;
}
