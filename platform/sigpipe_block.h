#pragma once

#include <csignal>

namespace qm {

// Holds back SIGPIPE in the calling thread while it writes to a pipe or socket whose reader may
// be gone: the write then fails with EPIPE instead of ending the program. A SIGPIPE raised
// meanwhile is taken off the thread before the old signal mask returns.
class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t m_oldMask;
    bool m_wasPending = false;
};

} // namespace qm
