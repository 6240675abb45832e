#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qm::test {

// A test peer (a Python server) running beside the test: started with an argument vector, it
// prints its port on its first output line; it is killed and reaped when this object goes.
class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // 0 when the peer did not report one.
    int Port() const { return m_port; }
    // For signals a test sends (SIGSTOP, SIGCONT).
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// The arguments that start tests/support/http_peer.py (python3) serving the files of folder and
// its scripted answers.
std::vector<std::string> HttpPeerArguments(const std::filesystem::path& folder);

} // namespace qm::test
