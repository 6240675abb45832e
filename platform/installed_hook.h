#pragma once

#include <mutex>
#include <utility>

namespace qm {

// A service the program installs at start-up and any thread may use afterwards. Callers take a
// copy under the lock and call it outside, so a service that is slow (a dialog, a network send)
// never holds up another thread installing or reading, and a thread keeps what it started with
// while another installs. A default-constructed value means "not installed".
template <typename Service> class InstalledHook {
public:
    void Install(Service service) {
        std::lock_guard lock(m_mutex);
        m_service = std::move(service);
    }

    Service Get() const {
        std::lock_guard lock(m_mutex);
        return m_service;
    }

private:
    mutable std::mutex m_mutex;
    Service m_service{};
};

} // namespace qm
