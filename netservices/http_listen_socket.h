#pragma once

#include <string>

// The web server's listening socket: non-blocking, on every local IPv4 address.
class CListenSocket {
public:
    CListenSocket() = default;
    ~CListenSocket();
    CListenSocket(const CListenSocket&) = delete;
    CListenSocket& operator=(const CListenSocket&) = delete;

    // Listens on port (0: the system chooses); error is the system's error number when it cannot.
    bool Listen(int port, int& error);
    int GetPort() const;
    int GetDescriptor() const { return m_fd; }
    // The next waiting connection, non-blocking, with its client's address in dotted form; -1
    // when none waits.
    int Accept(std::string& address);

private:
    int m_fd = -1;
};
