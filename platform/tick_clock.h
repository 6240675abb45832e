#pragma once

#include <cstdint>
#include <functional>

namespace qm {

// Milliseconds since an arbitrary start, monotonic and 64 bits wide: unlike the 32-bit tick count
// it never wraps, so the interval arithmetic of timers and watchdogs never sees a jump.
std::uint64_t TickCount();

// Tests drive timers and watchdogs with a clock of their own; an empty function restores the
// system's monotonic clock.
void SetTickSource(std::function<std::uint64_t()> source);

} // namespace qm
