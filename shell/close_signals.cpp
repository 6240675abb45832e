/*
 * Blocks SIGINT and SIGTERM and receives them through a signalfd, on a thread that polls it
 * together with a stop pipe. The destructor writes to the pipe, joins the thread and closes the
 * descriptors.
 */
#include "shell/close_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t CloseSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

void BlockCloseSignals() {
    const sigset_t signals = CloseSignals();
    // This changes the calling thread's mask only; threads started later inherit it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

CCloseSignalWatcher::~CCloseSignalWatcher() {
    if (m_thread.joinable()) {
        const char stop = 0;
        [[maybe_unused]] ssize_t written = write(m_stopPipe[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_signalFd, m_stopPipe[0], m_stopPipe[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool CCloseSignalWatcher::Start(std::function<void()> onSignal) {
    const sigset_t signals = CloseSignals();
    m_signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    // On failure no thread runs, and the destructor closes whatever was opened.
    if (m_signalFd < 0 || pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        return false;
    }
    m_thread = std::thread([this, onSignal = std::move(onSignal)] {
        for (;;) {
            pollfd entries[2] = {{m_signalFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
            if (poll(entries, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // A stop byte wins over a pending signal, which is then not handed on.
            if (entries[1].revents) {
                return;
            }
            signalfd_siginfo info;
            // onSignal runs once for each whole siginfo read.
            if (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                onSignal();
            }
        }
    });
    return true;
}
