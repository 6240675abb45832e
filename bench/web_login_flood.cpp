// The web server under a flood of wrong passwords from many loopback addresses, with the stored
// hash at its full cost: how much of its rate a frame timer on the same GUI thread keeps, and how
// fast "/login.htm" (no password) is answered meanwhile, at the 99th percentile.
#include "bench/bench_gui_main.h"
#include "netservices/gui/http_server.h"
#include "netservices/http_password.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrameIntervalMs = 33;
constexpr int kFloodThreads = 4;
constexpr int kFloodAddresses = 40;
constexpr auto kPhase = std::chrono::seconds(5);

class FrameTimer : public wxTimer {
public:
    void Notify() override { ++m_frames; }
    long m_frames = 0;
};

// The server, its frame timer and (for the check) its worker share one core, as on a small
// machine; the clients get the others.
void PinThisThread(bool serverCore) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores < 2) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core = serverCore ? 0 : 1; core < (serverCore ? 1 : cores); ++core) {
        CPU_SET(core, &set);
    }
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// One request from the given loopback address; the whole answer.
std::string Ask(int port, const std::string& from, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        ssize_t got;
        while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return answer;
}

struct Phase {
    long frames = 0;
    long guesses = 0;
    std::vector<double> pageMs;
};

// Runs the GUI thread for one phase while the clients ask; with flood, wrong passwords pour in.
Phase Serve(int port, bool flood) {
    PinThisThread(true);
    FrameTimer timer;
    timer.Start(kFrameIntervalMs);
    std::atomic<bool> stop = false;
    std::atomic<long> guesses = 0;
    std::vector<std::future<void>> flooders;
    for (int thread = 0; flood && thread < kFloodThreads; ++thread) {
        flooders.push_back(std::async(std::launch::async, [&, thread] {
            PinThisThread(false);
            for (long i = thread; !stop; i += kFloodThreads) {
                const std::string from = "127.0.1." + std::to_string(1 + i % kFloodAddresses);
                Ask(port, from,
                    "GET /login.htm?Password=guess" + std::to_string(i) + " HTTP/1.0\r\n\r\n");
                ++guesses;
            }
        }));
    }
    auto pages = std::async(std::launch::async, [&] {
        PinThisThread(false);
        std::vector<double> times;
        const auto end = Clock::now() + kPhase;
        while (Clock::now() < end) {
            const auto start = Clock::now();
            Ask(port, "127.0.0.1", "GET /login.htm HTTP/1.0\r\n\r\n");
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return times;
    });
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto running = [](auto& future) {
        return future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
    };
    while (running(pages)) {
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
    }
    timer.Stop();
    stop = true;
    for (auto& flooder : flooders) {
        while (running(flooder)) {
            loop.DispatchTimeout(5);
            wxTheApp->ProcessPendingEvents();
        }
    }
    return {timer.m_frames, guesses, pages.get()};
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

// A web root holding only the login page, removed with the object.
class LoginRoot {
public:
    LoginRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-flood-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            m_path = pattern;
            std::ofstream(m_path / "login.htm") << "<html>login page</html>";
        }
    }
    ~LoginRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void WrongPasswordFloodOverLoopback(benchmark::State& state) {
    LoginRoot root;
    CHttpServerSettings settings;
    settings.root = root.Path().string();
    settings.port = 0;
    settings.passwordHash = HashHttpPassword("the right one");
    CHttpServer server(settings, nullptr);
    if (root.Path().empty() || !server.Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (auto _ : state) {
        Phase idle = Serve(server.GetPort(), false);
        Phase flooded = Serve(server.GetPort(), true);
        state.counters["frame_rate_kept"] =
            idle.frames > 0 ? static_cast<double>(flooded.frames) / idle.frames : 0.0;
        state.counters["login_page_p99_ms"] = Percentile(flooded.pageMs, 0.99);
        state.counters["login_page_p99_idle_ms"] = Percentile(idle.pageMs, 0.99);
        state.counters["wrong_passwords_per_s"] =
            static_cast<double>(flooded.guesses) / std::chrono::seconds(kPhase).count();
    }
}
BENCHMARK(WrongPasswordFloodOverLoopback)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return qm::bench::RunWindowedBenchmarks(argc, argv);
}
