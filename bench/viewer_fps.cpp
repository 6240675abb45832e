// Frames the viewer draws per second from a web server on loopback (lighttpd serving one
// 640x480 JPEG made by ImageMagick): the fetch loop alone (fetch thread, decoding, drawing
// into a shown window, back to back), and the viewer's own window at rate 100, whose 50 ms pause
// after each frame caps it at 20 a second. Run under Xvfb.
#include "bench/bench_gui_main.h"
#include "imaging/image.h"
#include "imaging/image_type.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/string_table.h"
#include "viewer/frame_fetcher.h"
#include "viewer/gui/main_frame.h"
#include "viewer/gui/orlendis_doc.h"
#include "viewer/gui/orlendis_view.h"
#include "viewer/http_frame_transfer.h"
#include "viewer/viewer_strings.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The message the fetcher posts to the window when a fetch ends.
constexpr UINT UM_BENCH_FRAME = WM_USER + 1;

// The address is zero-filled, so the bind is to port 0 and the kernel picks a free loopback port,
// read back with getsockname before the socket is closed for lighttpd to take.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// lighttpd serving "/Doc$1/live.jpg" from a private folder, for the life of the object.
class LoopbackServer {
public:
    LoopbackServer() {
        char folder[] = "/tmp/viewer-fps-XXXXXX";
        m_folder = mkdtemp(folder);
        fs::create_directories(m_folder / "Doc$1");
        // ImageMagick makes the JPEG at quality 30 and gets 60 seconds to do so.
        qm::RunChildProcess({"convert", "-size", "640x480", "plasma:fractal", "-quality", "30",
                             (m_folder / "Doc$1/live.jpg").string()},
                            "", 60s);
        m_port = FreePort();
        // With the folder as document root, the path /Doc$1/live.jpg maps to the picture made
        // above.
        std::ofstream(m_folder / "lighttpd.conf")
            << "server.document-root = \"" << m_folder.string() << "\"\n"
            << "server.bind = \"127.0.0.1\"\nserver.port = " << m_port << "\n"
            << "mimetype.assign = (\".jpg\" => \"image/jpeg\")\n";
        m_pid = fork();
        if (m_pid == 0) {
            // -D keeps lighttpd in the foreground, so m_pid is the server itself and the
            // destructor's SIGTERM and waitpid reach it.
            execlp("lighttpd", "lighttpd", "-D", "-f", (m_folder / "lighttpd.conf").c_str(),
                   nullptr);
            // Only reached if exec fails; _exit leaves without running the parent's exit handlers
            // in the child.
            _exit(127);
        }
        // There is no readiness check, only this fixed half-second wait for the server to start.
        std::this_thread::sleep_for(500ms);
    }
    ~LoopbackServer() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    // The host:port form serves both in fetch URLs and as the document's server field.
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    fs::path m_folder;
    int m_port = 0;
    pid_t m_pid = -1;
};

// A shown window that counts the fetch thread's messages.
class DrawWindow : public wxFrame, public qm::MessageTarget {
public:
    DrawWindow() : wxFrame(nullptr, wxID_ANY, "viewer fps", wxPoint(0, 0), wxSize(640, 480)) {
        Show();
    }
    // Every message is counted, whatever its id.
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override {
        ++m_done;
        return 0;
    }
    int m_done = 0;
    qm::WindowHandle m_handle{*this};
};

// wxYield delivers the messages the fetch thread posted; the short sleep keeps the loop from
// spinning between checks.
void WaitFor(const std::function<bool()>& done) {
    while (!done()) {
        wxYield();
        std::this_thread::sleep_for(200us);
    }
}

void FetchLoopWithoutPause(benchmark::State& state) {
    LoopbackServer server;
    DrawWindow window;
    qm::FrameFetcher fetcher(window.m_handle.Get(), UM_BENCH_FRAME,
                             [] { return std::make_unique<qm::HttpFrameTransfer>(); });
    fetcher.Start();
    std::string url = "http://" + server.Server() + "/Doc$1/live.jpg?Password=";
    int64_t drawn = 0;
    for (auto _ : state) {
        // The count taken before Fetch tells this fetch's message apart from earlier ones.
        int before = window.m_done;
        fetcher.Fetch(url);
        WaitFor([&] { return window.m_done > before; });
        std::optional<qm::FetchResult> result = fetcher.TakeResult();
        CImage picture;
        if (result && result->good &&
            picture.Load("/proc/self/fd/" + std::to_string(fetcher.FileDescriptor()),
                         kImageTypeJpg)) {
            wxClientDC dc(&window);
            wxSize client = window.GetClientSize();
            picture.Stretch(&dc, 0, 0, client.x, client.y, 0, 0, picture.GetWidth(),
                            picture.GetHeight());
            ++drawn;
        }
    }
    fetcher.Stop();
    // kIsRate divides the drawn frames by the run's time, here wall time because of UseRealTime.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
}
BENCHMARK(FetchLoopWithoutPause)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void ViewerWindowAtRate100(benchmark::State& state) {
    LoopbackServer server;
    // The factory is set before any view exists, so the view's fetching uses HTTP transfers.
    COrlendisView::SetTransferFactory([] { return std::make_unique<qm::HttpFrameTransfer>(); });
    auto* manager = new wxDocManager;
    new wxDocTemplate(manager, "Orlendis Files (*.olv)", "*.olv", "", "olv", "Orlendis.Document",
                      "Orlendis Document", wxCLASSINFO(COrlendisDoc), wxCLASSINFO(COrlendisView));
    auto* frame = new CMainFrame(manager, false);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    manager->CreateNewDocument();
    auto* view = frame->GetOrlendisView();
    // The server is set before OnInitialUpdate so the view fetches from the loopback server.
    view->GetDocument()->server = server.Server();
    view->OnInitialUpdate();
    // The first two frames are left out, so start-up cost does not enter the rate.
    WaitFor([&] { return view->GetFrameCount() >= 2; });
    int start = view->GetFrameCount();
    for (auto _ : state) {
        int before = view->GetFrameCount();
        // One iteration lasts until the view has one more frame.
        WaitFor([&] { return view->GetFrameCount() > before; });
    }
    state.counters["frames_per_second"] = benchmark::Counter(
        static_cast<double>(view->GetFrameCount() - start), benchmark::Counter::kIsRate);
    // Documents are closed first; Destroy only schedules the frame's deletion, which ProcessIdle
    // then carries out before the manager is deleted.
    manager->Clear(true);
    frame->Destroy();
    wxTheApp->SetTopWindow(nullptr);
    wxTheApp->ProcessIdle();
    delete manager;
}
BENCHMARK(ViewerWindowAtRate100)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The viewer's string table is set before any window is made.
    qm::SetStringTableText(qm::kViewerStringTable);
    return qm::bench::RunWindowedBenchmarks(argc, argv);
}
