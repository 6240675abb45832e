/*
 * Binds a UDP socket when constructed, and each Received call collects whatever datagrams are
 * queued without waiting.
 */
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qm::test {

// A UDP socket bound to a loopback or broadcast address; port 0 takes a free port.
class UdpListener {
public:
    UdpListener(const char* address, uint16_t port) {
        m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        inet_pton(AF_INET, address, &local.sin_addr);
        // A failed bind is kept for Bound to report instead of being thrown.
        m_bound = bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        socklen_t length = sizeof local;
        // getsockname reads back the port the kernel chose, so with port 0 Port gives the real
        // one.
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
    }
    ~UdpListener() { close(m_socket); }

    bool Bound() const { return m_bound; }
    uint16_t Port() const { return m_port; }
    // Everything that has arrived; datagrams on loopback arrive before send returns.
    std::vector<std::string> Received() {
        std::vector<std::string> datagrams;
        pollfd fd{m_socket, POLLIN, 0};
        // A zero timeout makes poll only look, so the loop stops as soon as nothing is queued.
        while (poll(&fd, 1, 0) > 0) {
            // 65536 bytes hold any UDP datagram, so none is cut short.
            char buffer[65536];
            ssize_t got = recv(m_socket, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            // Each recv returns one whole datagram, kept as its own string with any zero bytes.
            datagrams.emplace_back(buffer, static_cast<size_t>(got));
        }
        return datagrams;
    }

private:
    int m_socket;
    bool m_bound = false;
    uint16_t m_port = 0;
};

} // namespace qm::test
