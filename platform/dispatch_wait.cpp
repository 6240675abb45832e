/*
 * Event keeps its flag under the dispatch lock; Set wakes every registered waiter and each one
 * rechecks through TakeSignal, so an auto-reset event lets only the first one through.
 * WorkerThread sets its manual-reset m_finished when the body ends. Join waits on that event, a
 * wait that keeps answering sent messages on the GUI thread, and only then calls join.
 */
#include "platform/dispatch_wait.h"

#include "platform/dispatch_internal.h"

#include <cstdio>
#include <exception>

namespace qm {

using dispatch_detail::Clock;
using dispatch_detail::Lock;

Event::Event(bool manualReset, bool initiallySet)
    : m_manualReset(manualReset), m_set(initiallySet) {}

void Event::Set() {
    std::lock_guard lock(Lock());
    m_set = true;
    dispatch_detail::WakeAll(m_waiting);
}

void Event::Reset() {
    std::lock_guard lock(Lock());
    m_set = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(Lock());
    return m_set;
}

// Runs with the lock held, inside the wait predicate; an auto-reset event is cleared by the waiter
// that takes the signal.
bool Event::TakeSignal() {
    if (!m_set) {
        return false;
    }
    if (!m_manualReset) {
        m_set = false;
    }
    return true;
}

void Event::Wait() {
    std::unique_lock lock(Lock());
    dispatch_detail::WaitUntil(
        lock, m_waiting, [this] { return TakeSignal(); }, std::nullopt);
}

bool Event::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Lock());
    return dispatch_detail::WaitUntil(
        lock, m_waiting, [this] { return TakeSignal(); }, Clock::now() + timeout);
}

WorkerThread::~WorkerThread() {
    Join();
}

void WorkerThread::Start(std::function<void()> body) {
    Join();
    m_finished.Reset();
    m_thread = std::thread([this, body = std::move(body)] {
        try {
            body();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "worker thread ended by an exception: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "worker thread ended by an unknown exception\n");
        }
        // Set after the catch blocks, so Join still returns when the body threw.
        m_finished.Set();
    });
}

void WorkerThread::Join() {
    if (!m_thread.joinable()) {
        return;
    }
    m_finished.Wait();
    m_thread.join();
}

bool WorkerThread::IsRunning() const {
    return m_thread.joinable() && !m_finished.IsSet();
}

} // namespace qm
