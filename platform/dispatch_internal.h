#pragma once

#include "platform/dispatch_wait.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// Shared by the message dispatch and the waits built on it. One lock guards the queue of sent
// messages and the state of every event; each waiting thread sleeps on a condition of its own,
// listed with what it waits for, so that a signal wakes only the threads waiting for it. While
// the GUI thread waits, its condition is also the one a sent message wakes: it answers the
// messages of the worker it waits for.

namespace qm::dispatch_detail {

using Clock = std::chrono::steady_clock;

std::mutex& Lock();

// With the lock held: waits until ready() (called under the lock) or the deadline, listed in
// waiting meanwhile. On the GUI thread the messages sent to it are answered while it waits.
// False when the deadline passed.
bool WaitUntil(std::unique_lock<std::mutex>& lock, WaitingThreads& waiting,
               const std::function<bool()>& ready, std::optional<Clock::time_point> deadline);

// With the lock held: wakes every thread listed.
void WakeAll(const WaitingThreads& waiting);

} // namespace qm::dispatch_detail
