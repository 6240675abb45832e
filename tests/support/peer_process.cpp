/*
 * Spawns a peer whose stdout is redirected into a pipe, then reads that pipe byte by byte up to
 * the first newline and parses the line as the port. The destructor kills the peer and reaps it.
 * Port stays 0 if the pipe or the spawn fails, if the pipe closes first, or if no byte arrives
 * within a poll's timeout.
 */
#include "support/peer_process.h"

#include "support/temp_dir.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qm::test {
namespace {

constexpr int kStartTimeoutMs = 30000;

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout (fd 1) becomes the pipe's write end, and the child does not keep the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read returns 0 once the child exits or closes its
    // stdout, so the loop ends instead of waiting out the poll.
    close(fds[1]);

    std::string line;
    pollfd fd{fds[0], POLLIN, 0};
    // Each poll waits up to kStartTimeoutMs for the next byte, so the bound applies per byte, not
    // to the whole line.
    while (m_pid > 0 && line.find('\n') == std::string::npos && poll(&fd, 1, kStartTimeoutMs) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1) {
            break;
        }
        line += c;
    }
    close(fds[0]);
    // Only a complete line is parsed; for example, "41235\n" gives port 41235.
    if (!line.empty() && line.back() == '\n') {
        m_port = std::stoi(line);
    }
}

PeerProcess::~PeerProcess() {
    if (m_pid > 0) {
        // SIGKILL cannot be caught, so waitpid returns as soon as the kernel ends the peer.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::vector<std::string> HttpPeerArguments(const std::filesystem::path& folder) {
    return {"/usr/bin/python3", (SourceDir() / "tests/support/http_peer.py").string(),
            folder.string()};
}

} // namespace qm::test
