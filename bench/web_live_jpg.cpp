// The live picture of a running 640 × 480 camera through the web server, against lighttpd
// serving the same JPEG as a static file on the same core. The camera is the capture window of a
// document on the built-in "Test Pattern" device at ten frames a second; every live.jpg answer of a
// new frame takes the settings lock, expands the title's keywords, stamps and encodes, as the
// program does. The server keeps the program's own limits. wrk asks from the other cores on 8
// connections, as many as one address may keep busy; lighttpd is asked the same way twice, with
// kept-alive connections and with a new connection per request, as our HTTP/1.0 answers need.
// Then wrk floods from one address on 64 connections, far past that address's limit, while a
// second client on another address asks for one picture after another. The frames a second the
// window received while our server was asked, within the limit and flooded, are set against
// those of a quiet spell.
#include "bench/bench_gui_main.h"
#include "bench/bench_support.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "netservices/gui/http_server.h"
#include "netservices/http_document_camera.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/child_process.h"
#include "platform/heap_tuning.h"

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrameIntervalMs = 100;
// wrk's connections, all from one address: a flood past the program's per-address limit, and
// as many as one address may keep busy within it.
constexpr int kFloodConnections = 64;
constexpr int kConnectionsWithinLimit = 8;
constexpr int kEndCheckMs = 20;
constexpr const char* kSeconds = "5";
constexpr const char* kLivePath = "/Doc$1/live.jpg";
// wrk's connections all come from 127.0.0.1; the second client has an address of its own.
constexpr const char* kSecondClientAddress = "127.0.0.2";

namespace fs = std::filesystem;

// The frames the camera window took in so far.
long FramesOf(const CCaptureWnd& window) {
    return static_cast<long>(window.GetFrameNumber());
}

// Every allowed core but the server's: for wrk.
void PinAwayFrom(int serverCore) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    if (CPU_COUNT(&set) > 1) {
        CPU_CLR(serverCore, &set);
    }
    sched_setaffinity(0, sizeof(set), &set);
}

void WaitForFirstFrame(const CCaptureWnd& window) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    for (int i = 0; i < 500 && !window.GetCurrentImage(); ++i) {
        loop.DispatchTimeout(kEndCheckMs);
    }
}

template <typename T> bool IsReady(std::future<T>& result) {
    return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
}

// Ends the event loop once done says so.
class EndWhenDone : public wxTimer {
public:
    EndWhenDone(std::function<bool()> done, wxEventLoopBase& loop)
        : m_done(std::move(done)), m_loop(loop) {}
    void Notify() override {
        if (m_done()) {
            m_loop.ScheduleExit();
        }
    }

private:
    std::function<bool()> m_done;
    wxEventLoopBase& m_loop;
};

// The statuses of the live pictures a second client, on an address of its own and the other
// cores, asked for one after another for the length of a run (0: no answer).
std::vector<int> SecondClient(int port, int serverCore) {
    PinAwayFrom(serverCore);
    std::vector<int> statuses;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(kSeconds));
    while (std::chrono::steady_clock::now() < end) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, kSecondClientAddress, &address.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        std::string answer;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            const std::string request = std::string("GET ") + kLivePath + " HTTP/1.0\r\n\r\n";
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buffer[65536];
            for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;) {
                answer.append(buffer, static_cast<size_t>(got));
            }
        }
        close(fd);
        statuses.push_back(answer.rfind("HTTP/1.0 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0);
    }
    return statuses;
}

// Runs the GUI thread's own event loop, idle time included, as the program does, frames coming
// in, until the command (started on the other cores) and the second client, when there is one,
// have finished; returns the command's output and the frames a second the window received
// meanwhile (a rate: the spells differ a little in length).
std::string ServeWhile(const std::vector<std::string>& command, int serverCore, double& frameRate,
                       const CCaptureWnd& window, std::future<std::vector<int>>* second = nullptr) {
    const long before = FramesOf(window);
    const auto start = std::chrono::steady_clock::now();
    auto result = std::async(std::launch::async, [command, serverCore] {
        PinAwayFrom(serverCore);
        return qm::RunChildProcess(command, "", std::chrono::minutes(1)).output;
    });
    wxGUIEventLoop loop;
    EndWhenDone end([&] { return IsReady(result) && (!second || IsReady(*second)); }, loop);
    end.Start(kEndCheckMs);
    loop.Run();
    end.Stop();
    const std::chrono::duration<double> spell = std::chrono::steady_clock::now() - start;
    frameRate = static_cast<double>(FramesOf(window) - before) / spell.count();
    return result.get();
}

double Number(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? std::stod(match[1]) : 0.0;
}

constexpr const char* kRefusedPattern = R"(Non-2xx or 3xx responses:\s+([0-9]+))";

// Only whole pictures count: refusals (503) are answers too for wrk.
double WholePicturesPerSecond(const std::string& wrk) {
    const double seconds = Number(wrk, R"(requests in ([0-9.]+)s)");
    return seconds > 0
               ? (Number(wrk, R"(([0-9]+) requests in)") - Number(wrk, kRefusedPattern)) / seconds
               : 0;
}

// closing: every request on a new connection, as our HTTP/1.0 answers make wrk do anyway.
std::vector<std::string> Wrk(int port, const std::string& path, int connections,
                             bool closing = false) {
    std::vector<std::string> command{"wrk", "-t2", "-c" + std::to_string(connections),
                                     std::string("-d") + kSeconds + "s"};
    if (closing) {
        command.insert(command.end(), {"-H", "Connection: close"});
    }
    command.push_back("http://127.0.0.1:" + std::to_string(port) + path);
    return command;
}

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// lighttpd in the foreground, started from this thread so that it runs on the server's core.
class Lighttpd {
public:
    Lighttpd(const fs::path& root, int port) {
        const std::string program = qm::FindProgram("/usr/sbin/lighttpd");
        if (program.empty()) {
            return;
        }
        const fs::path config = root.parent_path() / "lighttpd.conf";
        std::ofstream(config) << "server.document-root = \"" << root.string() << "\"\n"
                              << "server.bind = \"127.0.0.1\"\n"
                              << "server.port = " << port << "\n"
                              << "server.errorlog = \""
                              << (root.parent_path() / "error.log").string()
                              << "\"\nserver.max-connections = 1024\n"
                              << "mimetype.assign = (\".jpg\" => \"image/jpeg\")\n";
        m_pid = fork();
        if (m_pid == 0) {
            execl(program.c_str(), program.c_str(), "-D", "-f", config.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 500 && !Accepts(port); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Lighttpd() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsRunning() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

class VideoPane : public wxFrame {
public:
    VideoPane() : wxFrame(nullptr, wxID_ANY, "camera", wxDefaultPosition, wxSize(700, 560)) {}
};

void LiveJpegOfARunningCameraAgainstLighttpd(benchmark::State& state) {
    for (const char* program : {"wrk", "/usr/sbin/lighttpd"}) {
        if (qm::FindProgram(program).empty()) {
            state.SkipWithError((std::string(program) + " is not installed").c_str());
            return;
        }
    }
    qm::KeepFreedPictureMemory();
    char folderName[] = "/tmp/qm_bench_XXXXXX";
    const fs::path folder = mkdtemp(folderName);
    fs::create_directories(folder / "images");
    fs::create_directories(folder / "root");
    fs::create_directories(folder / "static");
    const int serverCore = qm::bench::PinToCurrentCore();
    {
        CQuillmereDoc doc;
        doc.SetDefaults();
        doc.SetTitle("Garage.qlm");
        doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = (folder / "images").string() + "/";
            records.m_captureSettings.m_sourceType = 1;
            records.m_captureSettings.m_deviceName = kTestPatternDeviceName;
            records.m_captureSettings.m_width = kWidth;
            records.m_captureSettings.m_height = kHeight;
            records.m_captureSettings.m_motionCheckPeriod = kFrameIntervalMs;
        });
        doc.ScanImageFolder("", nullptr);
        auto* pane = new VideoPane;
        auto* window = new CCaptureWnd(pane);
        window->SetConfig(doc);
        pane->Show();

        CDocumentCameraDirectory cameras;
        CHttpServerSettings settings;
        settings.root = (folder / "root").string();
        settings.port = 0;
        // The program's own limits: wrk's 64 connections from one address are more than one
        // address may hold, so this is the one-client flood.
        CHttpServer server(settings, &cameras);
        if (!server.Start() || !window->Start()) {
            state.SkipWithError("the server or the camera did not start");
        } else {
            WaitForFirstFrame(*window);
            const CHttpCamera::Jpeg jpeg = cameras.GetCamera(1)->GetLiveJpeg();
            std::ofstream(folder / "static" / "live.jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg->data()),
                       static_cast<std::streamsize>(jpeg->size()));
            const int staticPort = FreePort();
            Lighttpd lighttpd(folder / "static", staticPort);
            for (auto _ : state) {
                double quietRate = 0;
                ServeWhile({"sleep", kSeconds}, serverCore, quietRate, *window);
                const int port = server.GetPort();
                double liveRate = 0;
                const std::string live = ServeWhile(Wrk(port, kLivePath, kConnectionsWithinLimit),
                                                    serverCore, liveRate, *window);
                double peerRate = 0;
                const std::string peer =
                    ServeWhile(Wrk(staticPort, "/live.jpg", kConnectionsWithinLimit), serverCore,
                               peerRate, *window);
                const std::string peerClosing =
                    ServeWhile(Wrk(staticPort, "/live.jpg", kConnectionsWithinLimit, true),
                               serverCore, peerRate, *window);
                double floodRate = 0;
                auto second = std::async(std::launch::async, [port, serverCore] {
                    return SecondClient(port, serverCore);
                });
                const std::string flood = ServeWhile(Wrk(port, kLivePath, kFloodConnections),
                                                     serverCore, floodRate, *window, &second);
                const std::vector<int> secondStatuses = second.get();

                const double ours = WholePicturesPerSecond(live);
                const double theirsClosing = Number(peerClosing, R"(Requests/sec:\s+([0-9.]+))");
                const double theirs = Number(peer, R"(Requests/sec:\s+([0-9.]+))");
                state.counters["live_per_s"] = ours;
                state.counters["lighttpd_per_s"] = theirs;
                state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
                state.counters["lighttpd_closing_per_s"] = theirsClosing;
                state.counters["ratio_closing"] = theirsClosing > 0 ? ours / theirsClosing : 0;
                state.counters["live_refused"] = Number(live, kRefusedPattern);
                state.counters["flood_per_s"] = WholePicturesPerSecond(flood);
                state.counters["flood_refused"] = Number(flood, kRefusedPattern);
                state.counters["frame_rate_kept"] = quietRate > 0 ? liveRate / quietRate : 0;
                state.counters["flood_frame_rate_kept"] = quietRate > 0 ? floodRate / quietRate : 0;
                state.counters["second_client_answers"] = static_cast<double>(
                    std::count(secondStatuses.begin(), secondStatuses.end(), 200));
                state.counters["second_client_failures"] = static_cast<double>(
                    secondStatuses.size() -
                    std::count(secondStatuses.begin(), secondStatuses.end(), 200));
                state.counters["jpeg_bytes"] = static_cast<double>(jpeg->size());
            }
            window->Stop(TRUE);
        }
        delete pane;
    }
    fs::remove_all(folder);
}
BENCHMARK(LiveJpegOfARunningCameraAgainstLighttpd)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return qm::bench::RunWindowedBenchmarks(argc, argv);
}
