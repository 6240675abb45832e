#pragma once

#include "platform/win_types.h"

#include <mutex>
#include <set>
#include <string>

class CCameraContext;

// The one dial-up line that mail, net send and uploads of every camera share. Each user that
// dials holds a lock; the line goes down when the last lock is released. Dial and hang-up are
// serialised, the dial included, so two cameras never dial at once.
class CDialUpManager {
public:
    // Dials the entry unless it is the one already up for earlier users, in which case only
    // the lock count grows. resultText gets string 2021 or the dial's error text.
    BOOL Dial(const std::string& entry, const std::string& userName, const std::string& password,
              const std::string& domain, std::string& resultText);
    // Dial with the camera's dial-up settings.
    BOOL DialIn(const CCameraContext& camera);
    // Releases one lock. At 0 the connections this program brought up are taken down; links
    // that others opened, the user included, stay up.
    BOOL HangUp();

    int GetLockCount() const;

private:
    mutable std::mutex m_mutex;
    int m_lockCount = 0;
    std::string m_lastEntry;
    std::set<std::string> m_broughtUp;
};
