#pragma once

#include "platform/child_process.h"
#include "support/gui_events.h"

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qm::test {

// Runs the GUI thread's events (socket notifications, timers, deferred deletions) while busy
// says so, so a client on another thread can talk to a server on this one. The bound, far above
// any client's own time-out, only ends a test that would hang.
inline void PumpWhile(const std::function<bool()>& busy) {
    RunEventsUntil([&] { return !busy(); }, std::chrono::minutes(10));
}

template <typename T> T PumpUntil(std::future<T>& result) {
    PumpWhile(
        [&] { return result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; });
    return result.get();
}

// Runs a program on a worker thread while the server answers on this one; its output.
inline std::string RunWhileServing(const std::vector<std::string>& arguments) {
    std::future<std::string> result = std::async(std::launch::async, [arguments] {
        return RunChildProcess(arguments, "", std::chrono::seconds(60)).output;
    });
    return PumpUntil(result);
}

// A plain TCP connection to the server on loopback.
inline int ConnectTo(int port, const char* from = nullptr) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes.
inline std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

} // namespace qm::test
