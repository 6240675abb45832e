// The live picture path of the web server: what one "live.jpg" answer costs in the connection,
// and how many whole answers a second the server gives over loopback to wrk while a frame timer
// on the same GUI thread keeps its rate. The picture is a fixed JPEG of the size a 640x480 frame
// has at the cameras' default quality.
#include "netservices/gui/http_server.h"
#include "netservices/http_connection.h"
#include "platform/child_process.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <pthread.h>
#include <regex>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace {

constexpr size_t kJpegBytes = 32 * 1024;
constexpr int kFrameIntervalMs = 33;
constexpr const char* kLiveRequest = "GET /Doc$1/live.jpg HTTP/1.0\r\n\r\n";

class LiveCamera : public CHttpCamera, public CHttpCameraDirectory {
public:
    std::string GetImageFolder() const override { return "/nonexistent"; }
    std::string GetPageName() const override { return {}; }
    std::string GetPageTemplate() const override { return {}; }
    bool IsServableName(const std::string&) const override { return false; }
    Jpeg GetLiveJpeg() override { return m_jpeg; }
    void ToggleMonitoring() override {}
    bool BuildPage(const std::string&, const std::string&) override { return false; }
    CHttpCamera* GetCamera(int number) override { return number == 1 ? this : nullptr; }
    bool BuildIndexPage(const std::string&, const std::string&) override { return false; }

    Jpeg m_jpeg = std::make_shared<const std::vector<BYTE>>(kJpegBytes, 0x5A);
};

void LiveJpegAnswerInMemory(benchmark::State& state) {
    LiveCamera camera;
    CHttpSite site(CHttpServerSettings{}, &camera);
    const std::string request = kLiveRequest;
    size_t bytes = 0;
    for (auto _ : state) {
        CHttpConnection connection(site);
        connection.Receive(request.data(), request.size());
        connection.ProcessRequest("127.0.0.1");
        const char* data = nullptr;
        size_t size = 0;
        while (connection.GetOutput(data, size)) {
            bytes += size;
            connection.OnSent(size);
        }
    }
    state.counters["answers_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(LiveJpegAnswerInMemory);

// Counts frame-timer ticks on the GUI thread while the server is (or is not) busy.
class FrameTimer : public wxTimer {
public:
    void Notify() override { ++m_frames; }
    long m_frames = 0;
};

// The server and the frame timer share one core, as a camera's GUI thread would; the load
// generator gets the others.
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

// Runs the GUI thread until the worker's command has finished; returns its output.
std::string ServeWhile(const std::vector<std::string>& command, long& frames) {
    FrameTimer timer;
    timer.Start(kFrameIntervalMs);
    auto result = std::async(std::launch::async, [command] {
        PinThisThread(false);
        return qm::RunChildProcess(command, "", std::chrono::minutes(1)).output;
    });
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
    }
    timer.Stop();
    frames = timer.m_frames;
    return result.get();
}

double Number(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? std::stod(match[1]) : 0.0;
}

void LiveJpegOverLoopbackWithWrk(benchmark::State& state) {
    if (qm::FindProgram("wrk").empty()) {
        state.SkipWithError("wrk is not installed");
        return;
    }
    LiveCamera camera;
    CHttpServerSettings settings;
    settings.port = 0;
    CHttpServer server(settings, &camera);
    if (!server.Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    PinThisThread(true);
    const std::string seconds = "5";
    for (auto _ : state) {
        long idleFrames = 0;
        ServeWhile({"sleep", seconds}, idleFrames);
        long busyFrames = 0;
        std::string report =
            ServeWhile({"wrk", "-t1", "-c16", "-d" + seconds + "s",
                        "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/Doc$1/live.jpg"},
                       busyFrames);
        state.counters["answers_per_s"] = Number(report, R"(Requests/sec:\s+([0-9.]+))");
        state.counters["non_2xx"] = Number(report, R"(Non-2xx or 3xx responses:\s+([0-9]+))");
        state.counters["socket_errors"] = Number(report, R"(Socket errors: connect ([0-9]+))") +
                                          Number(report, R"(read ([0-9]+), write)") +
                                          Number(report, R"(timeout ([0-9]+)$)");
        state.counters["frame_rate_kept"] =
            idleFrames > 0 ? static_cast<double>(busyFrames) / static_cast<double>(idleFrames)
                           : 0.0;
    }
}
BENCHMARK(LiveJpegOverLoopbackWithWrk)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wxWidgets could not start: is there a display?\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
