#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test {

// A socket listening on a port the system chose; the port stays taken while it lives. Nothing
// accepts, so a client's connection is made and then hears nothing, as from a server that has
// stopped answering.
class HeldPort {
public:
    HeldPort() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 1);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~HeldPort() { close(m_fd); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

} // namespace qm::test
