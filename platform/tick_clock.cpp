#include "platform/tick_clock.h"

#include <chrono>
#include <mutex>

namespace qm {
namespace {

std::mutex g_sourceMutex;
std::function<std::uint64_t()> g_source;

std::uint64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

std::uint64_t TickCount() {
    std::function<std::uint64_t()> source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : SteadyMilliseconds();
}

void SetTickSource(std::function<std::uint64_t()> source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

} // namespace qm
