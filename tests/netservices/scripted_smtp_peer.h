#pragma once

#include <functional>
#include <string>
#include <thread>

namespace qm::test {

// One side of a loopback TCP connection that a test drives step by step, for peers no real
// server would be: split replies, garbage, silence, a close in the middle of the data.
class PeerSide {
public:
    explicit PeerSide(int socket) : m_socket(socket) {}

    // The next line the client sent, without CR LF; empty once the client has closed.
    std::string ReadLine();
    // Everything up to and including the CR LF "." CR LF that ends the data.
    std::string ReadData();
    void Send(const std::string& text);
    // One byte per packet.
    void Trickle(const std::string& text);
    // Waits until the client closes its end, answering nothing.
    void WaitForClose();

private:
    int m_socket;
    std::string m_pending;
    bool m_closed = false;
};

class ScriptedSmtpPeer {
public:
    // script runs on a thread of its own against the first client that connects.
    explicit ScriptedSmtpPeer(std::function<void(PeerSide&)> script);
    ~ScriptedSmtpPeer();

    int Port() const { return m_port; }
    // Waits for the script to end.
    void Join();

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The number of descriptors this process holds open.
int OpenDescriptorCount();

} // namespace qm::test
