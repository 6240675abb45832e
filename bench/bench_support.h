#pragma once

// What the benchmarks share: they run on a machine that other work shares, so every goal is a
// ratio of two measures taken in the same run, alternately, in the same pinned thread.

#include "platform/win_types.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <sched.h>
#include <string>
#include <vector>

namespace qm::bench {

// Keeps the calling thread, and the threads it starts from now on, on count cores: the one it
// runs on and the allowed ones after it. Returns the first core after them, for other work.
inline int PinToCores(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    count = std::min(count, CPU_COUNT(&allowed));
    cpu_set_t set;
    CPU_ZERO(&set);
    int core = sched_getcpu();
    for (int taken = 0; taken < count; core = (core + 1) % CPU_SETSIZE) {
        if (CPU_ISSET(core, &allowed)) {
            CPU_SET(core, &set);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof(set), &set);
    while (!CPU_ISSET(core, &allowed)) {
        core = (core + 1) % CPU_SETSIZE;
    }
    return core;
}

inline void PinToCore(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

// Keeps the calling thread on the core it runs on now, so that the two sides of a comparison
// see the same caches and the same neighbours. Returns the core.
inline int PinToCurrentCore() {
    const int core = sched_getcpu();
    PinToCore(core);
    return core;
}

// The CPU time of the calling thread, which waiting for other processes does not add to.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A JPEG write callback (JpegWriteFunc) appending to the std::vector<BYTE> that user points to.
inline BOOL AppendToBytes(void* user, const BYTE* buffer, DWORD count) {
    auto* bytes = static_cast<std::vector<BYTE>*>(user);
    bytes->insert(bytes->end(), buffer, buffer + count);
    return TRUE;
}

// Two ways of doing the same work, timed one after the other in each iteration. The counters
// give each side's thread CPU time per run in microseconds and their ratio, ours over theirs.
class PairedTimes {
public:
    template <typename Fn> void Ours(Fn&& work) { m_ours += Time(work); }
    template <typename Fn> void Theirs(Fn&& work) { m_theirs += Time(work); }

    void Report(benchmark::State& state, const std::string& ours, const std::string& theirs) {
        const double runs = static_cast<double>(state.iterations());
        state.counters[ours + "_us"] = m_ours / runs * 1e6;
        state.counters[theirs + "_us"] = m_theirs / runs * 1e6;
        state.counters["ratio"] = m_theirs > 0 ? m_ours / m_theirs : 0;
    }

private:
    template <typename Fn> static double Time(Fn& work) {
        const double start = ThreadSeconds();
        work();
        return ThreadSeconds() - start;
    }

    double m_ours = 0;
    double m_theirs = 0;
};

} // namespace qm::bench
