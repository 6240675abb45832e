// A URL camera's frame path over loopback: lighttpd serves a 640x480 JPEG, CUrlSource fetches it
// on its worker, decodes it on the GUI thread (here a dispatch queue run by the benchmark's thread)
// and hands it to the window, with two pictures alternating so that every fetch is a new frame.
// Beside it, the plain CImage::Load of the same files, the decode the download adds to. The
// last benchmark asks at the capture window's shortest interval and counts how many requests
// got their frame.
#include "imaging/url_source.h"

#include "imaging/image.h"
#include "platform/dispatch_queue.h"
#include "support/lighttpd_peer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kShortestFrameInterval = 67ms;

// Two pictures by ImageMagick and lighttpd serving "cam.jpg", which Publish swaps by rename.
class Site {
public:
    Site() {
        char pattern[] = "/tmp/qm-bench-url-XXXXXX";
        m_folder = mkdtemp(pattern);
        std::system(("convert -size 640x480 plasma:fractal -seed 1 -quality 90 '" +
                     (m_folder / "a.jpg").string() + "'")
                        .c_str());
        std::system(("convert -size 640x480 plasma:fractal -seed 2 -quality 90 '" +
                     (m_folder / "b.jpg").string() + "'")
                        .c_str());
        fs::create_directory(m_folder / "www");
        Publish(0);
        // The picture changes by rename many times a second.
        m_server = std::make_unique<qm::test::LighttpdPeer>(
            (m_folder / "www").string(), "server.stat-cache-engine = \"disable\"");
    }
    ~Site() {
        m_server.reset();
        fs::remove_all(m_folder);
    }

    void Publish(int which) {
        fs::path next = m_folder / "www/next";
        fs::remove(next);
        fs::create_hard_link(m_folder / (which ? "b.jpg" : "a.jpg"), next);
        fs::rename(next, m_folder / "www/cam.jpg");
    }
    std::string Picture(int which) const { return (m_folder / (which ? "b.jpg" : "a.jpg")); }
    std::string Url() const { return m_server->Url("/cam.jpg"); }

private:
    fs::path m_folder;
    std::unique_ptr<qm::test::LighttpdPeer> m_server;
};

Site& TheSite() {
    static Site site;
    return site;
}

class Window : public CImageSourceClient, public qm::MessageTarget {
public:
    HWND GetSafeHwnd() const override { return m_handle.Get(); }
    const CImageSourceSettings* GetSourceSettings() const override { return &m_settings; }
    int GetFrameInterval() const override { return 67; }
    void Invalidate(BOOL) override {}
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
        if (message == UM_FILEREADY) {
            m_source->OnFileReady();
            ++m_reports;
        } else if (message == UM_NEWFRAME) {
            ++m_frames;
        }
        return 0;
    }

    CImageSourceSettings m_settings;
    CUrlSource* m_source = nullptr;
    int m_reports = 0;
    int m_frames = 0;
    qm::WindowHandle m_handle{*this};
};

void PlainLoad(benchmark::State& state) {
    Site& site = TheSite();
    int which = 0;
    for (auto _ : state) {
        CImage image;
        benchmark::DoNotOptimize(image.Load(site.Picture(which)));
        which ^= 1;
    }
}
BENCHMARK(PlainLoad)->Unit(benchmark::kMillisecond);

// The fetch alone, on the benchmark's thread, with a new handle into a file each time: what
// libcurl and lighttpd cost.
void FetchOnly(benchmark::State& state) {
    Site& site = TheSite();
    char name[] = "/tmp/qm-bench-fetch-XXXXXX";
    int fd = mkstemp(name);
    qm::HttpTransfer transfer;
    transfer.url = site.Url();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::TransferToFile(transfer, fd));
    }
    close(fd);
    unlink(name);
}
BENCHMARK(FetchOnly)->Unit(benchmark::kMillisecond);

// The same through one kept session into memory, as a camera's worker fetches.
void FetchKept(benchmark::State& state) {
    Site& site = TheSite();
    qm::HttpSession session;
    std::vector<unsigned char> picture;
    qm::HttpTransfer transfer;
    transfer.url = site.Url();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.TransferToMemory(transfer, picture));
    }
}
BENCHMARK(FetchKept)->Unit(benchmark::kMillisecond);

void UrlSourceFrame(benchmark::State& state) {
    Site& site = TheSite();
    qm::DispatchQueue gui;
    Window window;
    window.m_settings.m_deviceName = site.Url();
    CUrlSource source(&window);
    window.m_source = &source;
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        site.Publish(which);
        const int reports = window.m_reports;
        window.m_waiting = TRUE;
        source.RequestFrame(&window);
        while (window.m_reports == reports) {
            gui.RunNext(1s);
        }
        gui.RunPending();
    }
    if (window.m_frames != static_cast<int>(state.iterations())) {
        state.SkipWithError("a fetch gave no frame");
    }
}
BENCHMARK(UrlSourceFrame)->Unit(benchmark::kMillisecond);

// The capture window's timer at its shortest interval: a request finding the previous fetch
// still running gets nothing, so frames/requests below 1 would mean the fetch sets the rate.
void UrlSourceAtShortestInterval(benchmark::State& state) {
    Site& site = TheSite();
    qm::DispatchQueue gui;
    Window window;
    window.m_settings.m_deviceName = site.Url();
    CUrlSource source(&window);
    window.m_source = &source;
    constexpr int kRequests = 60;
    int which = 0;
    for (auto _ : state) {
        window.m_frames = 0;
        auto next = std::chrono::steady_clock::now();
        for (int request = 0; request < kRequests; ++request) {
            which ^= 1;
            site.Publish(which);
            window.m_waiting = TRUE;
            source.RequestFrame(&window);
            next += kShortestFrameInterval;
            while (std::chrono::steady_clock::now() < next) {
                gui.RunNext(std::chrono::duration_cast<std::chrono::milliseconds>(
                    next - std::chrono::steady_clock::now()));
            }
        }
        gui.RunNext(1s);
        gui.RunPending();
        state.counters["requests"] = kRequests;
        state.counters["frames"] = window.m_frames;
    }
}
BENCHMARK(UrlSourceAtShortestInterval)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
