/*
 * Starts lighttpd as a child process serving a folder on a loopback port, then polls that port
 * until a connection succeeds; the destructor ends the child and reaps it. The configuration and
 * error log are written into the object's own temporary folder. FreePort picks the port before the
 * server exists, and Answers is the readiness test. Port stays 0 unless the server answered within
 * the start bound.
 */
#include "lighttpd_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qm::test {
namespace {

// Together these bound the wait for the server to about 200 × 50 ms = 10 seconds.
constexpr int kStartAttempts = 200;
constexpr auto kStartPause = std::chrono::milliseconds(50);

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port the system hands out now; lighttpd cannot report one it chose itself.
int FreePort() {
    // Binding to port 0 makes the kernel choose a port, and getsockname reads it back; closing the
    // socket frees it for lighttpd to bind. If either call fails, 0 is returned.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// A successful connect is taken to mean the server is listening; the connection closes at once
// without sending a request.
bool Answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

LighttpdPeer::LighttpdPeer(const std::string& documentRoot, const std::string& extraConfig) {
    int port = FreePort();
    std::string config = (m_folder / "lighttpd.conf").string();
    // extraConfig goes last, on lines of its own, after the fixed settings.
    std::ofstream(config) << "server.document-root = \"" << documentRoot << "\"\n"
                          << "server.bind = \"127.0.0.1\"\n"
                          << "server.port = " << port << "\n"
                          << "server.errorlog = \"" << (m_folder / "error.log").string() << "\"\n"
                          << "mimetype.assign = (\".jpg\" => \"image/jpeg\")\n"
                          << extraConfig << "\n";
    std::string program = "/usr/sbin/lighttpd";
    // -D keeps lighttpd in the foreground, so m_pid is the server itself, which the destructor can
    // signal and wait for.
    char* argv[] = {program.data(), const_cast<char*>("-D"), const_cast<char*>("-f"), config.data(),
                    nullptr};
    // If the spawn fails, m_pid is -1, so the destructor does nothing and Port stays 0.
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        m_pid = -1;
        return;
    }
    // m_port is set only once the server answers. If it never does, Port reports 0, though the
    // child still runs and the destructor still ends it.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (Answers(port)) {
            m_port = port;
            return;
        }
        std::this_thread::sleep_for(kStartPause);
    }
}

LighttpdPeer::~LighttpdPeer() {
    if (m_pid > 0) {
        // waitpid after SIGTERM reaps the child, so no zombie outlives the object.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string LighttpdPeer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace qm::test
