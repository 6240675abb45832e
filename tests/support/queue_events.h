#pragma once

#include "platform/dispatch_queue.h"

#include <chrono>
#include <functional>

namespace qm::test {

// Runs the messages posted to queue, as a window's thread would, until done; false when the
// limit passed first. For code tested without a display (qm::DispatchQueue installed).
inline bool RunQueueUntil(DispatchQueue& queue, const std::function<bool()>& done,
                          std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        queue.RunNext(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace qm::test
