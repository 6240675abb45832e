#pragma once

#include "platform/dispatch.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace qm {

// The back end for code tested without a display: posted messages collect in a queue that the
// test's own thread, the GUI thread, runs when it chooses. Installed for its lifetime.
class DispatchQueue : public DispatchBackend {
public:
    DispatchQueue();
    ~DispatchQueue() override;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    void Queue(std::function<void()> task) override;

    // Runs what is queued, including what the tasks queue meanwhile; returns how many ran.
    int RunPending();
    // Waits for a task and runs it; false when none came within the timeout.
    bool RunNext(std::chrono::milliseconds timeout);

private:
    std::function<void()> TakeTask();

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace qm
