#include "netservices/http_listen_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connections the system keeps waiting for the next accept: a burst of clients (a page with
// several pictures, a viewer per camera, a client that floods) waits in it instead of being
// refused its handshake.
constexpr int kBacklog = 128;

} // namespace

CListenSocket::~CListenSocket() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool CListenSocket::Listen(int port, int& error) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        error = errno;
        return false;
    }
    // Address reuse lets a server made anew by the settings sheet take the port again at once.
    int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_fd, kBacklog) != 0) {
        error = errno;
        close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

int CListenSocket::GetPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

int CListenSocket::Accept(std::string& address) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = -1;
    do {
        fd = accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
        // A connection the client gave up while it waited is skipped, not taken for the end.
    } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (fd < 0) {
        return -1;
    }
    char text[INET_ADDRSTRLEN] = {};
    address = inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) ? text : "";
    return fd;
}
