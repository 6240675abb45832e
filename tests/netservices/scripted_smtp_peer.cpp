/*
 * Implements a loopback TCP peer that runs a test's script against the first client that connects,
 * plus the PeerSide operations such a script uses. The constructor binds to a port the system
 * chooses, reads that port back, and starts a thread that accepts one client, sets a receive
 * timeout and TCP_NODELAY, runs the script on a PeerSide, and closes the client when it returns.
 * PeerSide keeps received bytes not yet returned in m_pending and sets m_closed on end of stream,
 * error or timeout. OpenDescriptorCount lists /proc/self/fd so tests can compare counts before and
 * after a connection.
 */
#include "scripted_smtp_peer.h"

#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test {
namespace {

// Guards a broken test from hanging: no step of a script waits longer.
constexpr int kPeerReadTimeoutSeconds = 60;

} // namespace

// Bytes after the first CR LF stay in m_pending for the next call: with "EHLO x\r\nMAIL" buffered
// it returns "EHLO x" and keeps "MAIL".
std::string PeerSide::ReadLine() {
    while (m_pending.find("\r\n") == std::string::npos) {
        char buffer[4096];
        ssize_t got = recv(m_socket, buffer, sizeof buffer, 0);
        // Zero means the client closed; a negative value is an error, including the receive
        // timeout. Either way a partial line is dropped.
        if (got <= 0) {
            m_closed = true;
            return {};
        }
        m_pending.append(buffer, static_cast<size_t>(got));
    }
    size_t end = m_pending.find("\r\n");
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 2);
    return line;
}

std::string PeerSide::ReadData() {
    std::string data;
    while (true) {
        std::string line = ReadLine();
        if (m_closed) {
            return data;
        }
        // ReadLine strips CR LF, so it is put back to return the data as it was sent.
        data += line + "\r\n";
        if (line == ".") {
            return data;
        }
    }
}

void PeerSide::Send(const std::string& text) {
    // MSG_NOSIGNAL turns a write to a closed client into an error return instead of a SIGPIPE that
    // would end the test process; the result is not checked.
    send(m_socket, text.data(), text.size(), MSG_NOSIGNAL);
}

void PeerSide::Trickle(const std::string& text) {
    for (char c : text) {
        send(m_socket, &c, 1, MSG_NOSIGNAL);
        // Lets each byte leave as a packet of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PeerSide::WaitForClose() {
    char buffer[4096];
    // Discards anything received until the client closes or the receive timeout expires.
    while (recv(m_socket, buffer, sizeof buffer, 0) > 0) {
    }
}

ScriptedSmtpPeer::ScriptedSmtpPeer(std::function<void(PeerSide&)> script) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address is zeroed, so the port is 0 and the system picks a free one, which getsockname
    // then reports.
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 4);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The script is copied into the thread, so the caller's function object may go away.
    m_thread = std::thread([this, script] {
        int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        timeval timeout{kPeerReadTimeoutSeconds, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        int on = 1;
        // Without TCP_NODELAY, single bytes sent by Trickle could be joined into one segment.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        PeerSide side(client);
        script(side);
        close(client);
    });
}

ScriptedSmtpPeer::~ScriptedSmtpPeer() {
    if (m_thread.joinable()) {
        // Shutting the listener down makes a pending accept4 fail, so a thread whose client never
        // came ends and the join returns.
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
    }
    close(m_listener);
}

void ScriptedSmtpPeer::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

// The directory iterator holds a descriptor of its own while it runs, but it does so on every
// call, so differences between two calls are unaffected.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

} // namespace qm::test
