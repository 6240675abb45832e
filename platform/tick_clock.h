#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace qm {

// Milliseconds since an arbitrary start, monotonic and 64 bits wide: unlike the 32-bit tick count
// it never wraps, so the interval arithmetic of timers and watchdogs never sees a jump.
std::uint64_t TickCount();

// Tests drive timers and watchdogs with a clock of their own; an empty function restores the
// system's monotonic clock.
void SetTickSource(std::function<std::uint64_t()> source);

// The wall-clock time in whole seconds, as pictures and texts are stamped with it.
std::time_t CurrentTime();

// Tests fix the wall clock with a source of their own; an empty function restores the system's.
void SetTimeSource(std::function<std::time_t()> source);

} // namespace qm
