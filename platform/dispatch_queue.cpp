/*
 * A task queue that makes itself the dispatch back end for its lifetime. Queue appends tasks under
 * the mutex from any thread, and the owning thread runs them with RunPending or RunNext. Each task
 * runs with the mutex released, so a task may queue more.
 */
#include "platform/dispatch_queue.h"

namespace qm {

DispatchQueue::DispatchQueue() {
    InstallDispatchBackend(this);
}

// Uninstalling answers every send still waiting before the queue's members are destroyed.
DispatchQueue::~DispatchQueue() {
    InstallDispatchBackend(nullptr);
}

void DispatchQueue::Queue(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    m_queued.notify_one();
}

// The caller holds m_mutex and has checked that the queue is not empty.
std::function<void()> DispatchQueue::TakeTask() {
    std::function<void()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return task;
}

int DispatchQueue::RunPending() {
    int count = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) {
                return count;
            }
            task = TakeTask();
        }
        task();
        ++count;
    }
}

bool DispatchQueue::RunNext(std::chrono::milliseconds timeout) {
    std::function<void()> task;
    {
        std::unique_lock lock(m_mutex);
        if (!m_queued.wait_for(lock, timeout, [this] { return !m_tasks.empty(); })) {
            return false;
        }
        task = TakeTask();
    }
    task();
    return true;
}

} // namespace qm
