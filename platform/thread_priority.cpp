#include "platform/thread_priority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace qm {
namespace {

// Nice steps per class; the process's nice value is the normal class.
constexpr int kNiceStep = 5;

int NiceOffset(ThreadPriority priority) {
    return (static_cast<int>(ThreadPriority::Normal) - static_cast<int>(priority)) * kNiceStep;
}

// The main thread's, since to setpriority and getpriority a thread id names one thread.
int ProcessNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return errno == 0 ? nice : 0;
}

} // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) {
    // On Linux a thread id names a single thread to setpriority.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                       ProcessNice() + NiceOffset(priority)) == 0;
}

int GetCurrentThreadNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? nice : 0;
}

} // namespace qm
