#pragma once

#include "platform/win_types.h"

#include <functional>
#include <mutex>

// The users of one camera's dial-up connection, as bits: the first dials in, the last one out
// hangs up. Its lock is taken before the process-wide dial-up lock, never the other way round.
class CDialUpUsers {
public:
    // Adds the users and dials in when not connected. TRUE when connected.
    BOOL Acquire(DWORD users, const std::function<BOOL()>& dialIn);
    // Counts the users in without dialling, so the line stays up until they come for it.
    void Reserve(DWORD users);
    // Removes the users and hangs up after the last one. TRUE when this call hung up.
    BOOL Release(DWORD users, const std::function<BOOL()>& hangUp);

private:
    std::mutex m_lock;
    bool m_connected = false; // under m_lock
    DWORD m_users = 0;        // under m_lock
};
