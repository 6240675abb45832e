#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <vector>

// Waits that keep the GUI thread answering: a worker may send a message to a window while the GUI
// thread waits for that worker, so every wait made on the GUI thread answers sent messages until
// it is over. On other threads they are plain waits.

namespace qm {

namespace dispatch_detail {
// The conditions of the threads waiting for one thing, guarded by the dispatch lock.
using WaitingThreads = std::vector<std::condition_variable*>;
} // namespace dispatch_detail

// An auto-reset event wakes one wait and is reset by it; a manual-reset one stays set until Reset.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    void Wait();
    // False when the time ran out before the event was set.
    bool Wait(std::chrono::milliseconds timeout);

private:
    bool TakeSignal();

    const bool m_manualReset;
    bool m_set;
    dispatch_detail::WaitingThreads m_waiting;
};

// A thread that can be joined from the GUI thread without deadlock. The body must not throw; an
// exception that escapes it anyway is reported on standard error and ends only that thread.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Joins a previous run first.
    void Start(std::function<void()> body);
    // Returns at once when the thread was never started or has been joined.
    void Join();
    // Started and its body has not returned yet.
    bool IsRunning() const;

private:
    std::thread m_thread;
    Event m_finished{true, true};
};

} // namespace qm
