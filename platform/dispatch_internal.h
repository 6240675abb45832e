#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Shared by the message dispatch and the waits built on it: one lock and one condition guard the
// queue of sent messages and the state of every event, so that a GUI thread waiting for a worker
// wakes both for the worker's signal and for a message the worker sends meanwhile.

namespace qm::dispatch_detail {

using Clock = std::chrono::steady_clock;

std::mutex& Lock();
std::condition_variable& Changed();

// With the lock held: waits until ready() (called under the lock) or the deadline. On the GUI
// thread the messages sent to it are answered while it waits. False when the deadline passed.
bool WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
               std::optional<Clock::time_point> deadline);

} // namespace qm::dispatch_detail
