/*
 * Blocks SIGPIPE in the calling thread on construction; destruction takes any SIGPIPE pending
 * since then, and then restores the saved mask.
 */
#include "platform/sigpipe_block.h"

#include <ctime>
#include <pthread.h>

namespace qm {
namespace {

sigset_t SigpipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

} // namespace

SigpipeBlock::SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    // Recorded so the destructor takes only a SIGPIPE that became pending during the block.
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t block = SigpipeSet();
    pthread_sigmask(SIG_BLOCK, &block, &m_oldMask);
}

SigpipeBlock::~SigpipeBlock() {
    if (!m_wasPending) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            sigset_t set = SigpipeSet();
            // A zero timeout takes the pending signal without waiting.
            timespec noWait{};
            sigtimedwait(&set, nullptr, &noWait);
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}

} // namespace qm
