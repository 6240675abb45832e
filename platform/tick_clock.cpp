#include "platform/tick_clock.h"

#include <chrono>
#include <mutex>

namespace qm {
namespace {

std::mutex g_sourceMutex;
std::function<std::uint64_t()> g_source;
std::function<std::time_t()> g_timeSource;

std::uint64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A source is copied under the lock and called without it, so that it may read the clocks too.
template <typename T> std::function<T()> CopySource(const std::function<T()>& source) {
    std::lock_guard lock(g_sourceMutex);
    return source;
}

} // namespace

std::uint64_t TickCount() {
    auto source = CopySource(g_source);
    return source ? source() : SteadyMilliseconds();
}

void SetTickSource(std::function<std::uint64_t()> source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

std::time_t CurrentTime() {
    auto source = CopySource(g_timeSource);
    return source ? source() : std::time(nullptr);
}

void SetTimeSource(std::function<std::time_t()> source) {
    std::lock_guard lock(g_sourceMutex);
    g_timeSource = std::move(source);
}

} // namespace qm
