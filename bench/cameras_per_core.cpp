// What a camera costs the computer while it runs: N cameras in one process, each the camera
// window of its own document on a URL source, fetching from a local frame server at the default
// check period (two frames a second), motion detection on, with its image list and worker, saving
// its motion pictures or not. The cameras are held as the program holds them: each in a child
// window of one main window, of which only the one in front is on the screen, with its playback
// pane following the newest picture. Over a measured spell: the process's CPU per camera (per
// cent of one core), its resident memory per camera and the share of the served frames each
// camera kept. Beside it, in the same run, the Debian "motion" with the same N cameras fed the
// same frames at the same rate, when it is installed (only the comparison needs it). Run under a
// display:
//     xvfb-run -a build-bench/bin/bench_cameras_per_core
#include "bench/bench_gui_main.h"
#include "bench/bench_support.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_source_settings.h"
#include "imaging/image_type.h"
#include "platform/child_process.h"
#include "platform/heap_tuning.h"
#include "shell/gui/command_state_windows.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/quillmere_document.h"
#include "support/lighttpd_peer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/evtloop.h>
#include <wx/mdi.h>
#include <wx/sizer.h>
#include <wx/timer.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrameIntervalMs = 500; // the default check period, which sets a URL camera's rate
constexpr int kSceneFrames = 16;
constexpr auto kWarmUp = std::chrono::seconds(4);
constexpr auto kSpell = std::chrono::seconds(20);
constexpr int kPaneWidth = 320;

// A scene of kSceneFrames JPEG frames at one size: shading and grain, with a bright bar that
// moves across it, so that every frame differs from the one before by a moving object.
class Scene {
public:
    Scene(const fs::path& folder, int width, int height) : m_folder(folder) {
        fs::create_directories(folder);
        CImage frame;
        frame.Create(width, height, 24, -1);
        const int barWidth = width / 8;
        for (int index = 0; index < kSceneFrames; ++index) {
            unsigned noise = 7919u * static_cast<unsigned>(index + 1);
            const int barLeft = index * (width - barWidth) / (kSceneFrames - 1);
            for (int y = 0; y < height; ++y) {
                BYTE* row = frame.GetBits() + static_cast<std::size_t>(y) * frame.GetEffWidth();
                for (int x = 0; x < width; ++x) {
                    noise = noise * 1103515245 + 12345;
                    const bool bar = x >= barLeft && x < barLeft + barWidth;
                    const auto value =
                        static_cast<BYTE>(bar ? 240 : 40 + x * 120 / width + ((noise >> 16) & 7));
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
                }
            }
            frame.SetJpegQuality(85);
            frame.SaveAs(Frame(index).string(), kImageTypeJpg);
        }
    }
    fs::path Frame(int index) const {
        return m_folder / ("frame" + std::to_string(index) + ".jpg");
    }

private:
    fs::path m_folder;
};

// lighttpd serving "cam.jpg", which a thread of its own replaces by the scene's next frame
// every frame interval (by rename, so that no fetch sees half a frame).
class FrameServer {
public:
    FrameServer(const fs::path& folder, int width, int height)
        : m_folder(folder), m_scene(folder, width, height) {
        fs::create_directories(folder / "www");
        Publish(0);
        m_server = std::make_unique<qm::test::LighttpdPeer>(
            (folder / "www").string(), "server.stat-cache-engine = \"disable\"");
        m_publisher = std::thread([this] {
            auto next = Clock::now();
            for (int index = 1; !m_stop; ++index) {
                next += std::chrono::milliseconds(kFrameIntervalMs);
                std::this_thread::sleep_until(next);
                Publish(index % kSceneFrames);
                ++m_published;
            }
        });
    }
    ~FrameServer() {
        m_stop = true;
        m_publisher.join();
        m_server.reset();
    }
    std::string Url() const { return m_server->Url("/cam.jpg"); }
    bool IsRunning() const { return m_server->Port() != 0; }
    long Published() const { return m_published; }

private:
    void Publish(int index) {
        const fs::path next = m_folder / "www" / "next.jpg";
        fs::remove(next);
        fs::create_hard_link(m_scene.Frame(index), next);
        fs::rename(next, m_folder / "www" / "cam.jpg");
    }

    fs::path m_folder;
    Scene m_scene;
    std::unique_ptr<qm::test::LighttpdPeer> m_server;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_published{0};
    std::thread m_publisher;
};

// Pictures saved under a folder: what a spell's saving did, for either program.
long PicturesUnder(const fs::path& folder) {
    long count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        count += entry->path().extension() == ".jpg";
    }
    return count;
}

long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// User and system CPU seconds of another process.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14 || number == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs the GUI thread's own event loop, idle time included, for the time given.
void RunEventLoopFor(Clock::duration spell) {
    wxGUIEventLoop loop;
    wxTimer end;
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.ScheduleExit(); });
    end.StartOnce(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(spell).count()));
    loop.Run();
}

// The program's main window, whose cameras are its MDI children: under GTK the pages of a
// notebook, of which only the page in front is shown.
class MainWindow {
public:
    MainWindow()
        : m_frame(new wxMDIParentFrame(nullptr, wxID_ANY, "cameras", wxDefaultPosition,
                                       wxSize(700, 600))) {
        m_frame->Show();
    }
    ~MainWindow() {
        m_frame->Destroy();
        wxYield();
    }
    wxMDIParentFrame* Frame() const { return m_frame; }

private:
    wxMDIParentFrame* m_frame;
};

// One camera as the program opens it: its document, a child of the main window with the capture
// window, the playback pane following the newest picture and the image list, whose view hosts
// the image worker.
class Camera {
public:
    Camera(wxMDIParentFrame* main, const fs::path& folder, const std::string& url, int width,
           int height, bool saving)
        : m_document(new CQuillmereDocument) {
        CQuillmereDoc& camera = m_document->GetCamera();
        camera.SetDefaults();
        fs::create_directories(folder);
        camera.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_pDoc = &camera;
            records.m_captureSettings.m_imageDir = folder.string() + "/";
            records.m_captureSettings.m_width = width;
            records.m_captureSettings.m_height = height;
            records.m_captureSettings.m_motionDetection = TRUE;
            // Every frame has motion: with a fixed threshold each check counts, and with saving on
            // each picture is kept (the moving threshold would learn the steady motion away).
            records.m_captureSettings.m_motionThreshold = 1;
            records.m_captureSettings.m_fixedThreshold = TRUE;
            records.m_eventSettings.m_saveImages = saving ? TRUE : FALSE;
            // motion takes no timed snapshots either.
            records.m_eventSettings.m_timerPictures = FALSE;
            records.m_eventSettings.m_freeSpaceMinimum = 0;
        });
        camera.ScanImageFolder("", nullptr);

        // As the program lays a camera out by default: the capture window above the playback
        // pane on the left, each 320 wide, the list beside them.
        m_frame = new wxMDIChildFrame(main, wxID_ANY, "camera");
        auto* panes = new wxBoxSizer(wxVERTICAL);
        m_window = new CCaptureWnd(m_frame);
        m_window->SetConfig(camera);
        m_pane = new CPlaybackDlg(m_frame);
        panes->Add(m_window, 1, wxEXPAND);
        panes->Add(m_pane, 1, wxEXPAND);
        m_view = new CQMListView(*m_document);
        wxWindow* list = m_view->CreateListCtrl(m_frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(panes, 0, wxEXPAND);
        sizer->Add(list, 1, wxEXPAND);
        sizer->SetItemMinSize(panes, kPaneWidth, -1);
        m_frame->SetSizer(sizer);
        // The pane hears the camera after the list, which has the new row by then.
        m_pane->SetDocument(&camera);
        m_pane->SetListView([view = m_view](const CImageEntry* record,
                                            int which) { return view->SelectImage(record, which); },
                            [list] { list->SetFocus(); });
        m_frame->Show();
        m_view->ControlWorkerThread(CQMListView::kStartWorker);
        m_window->SetSource(url, kUrlSourceType);
        camera.m_actionHandler.Start();
    }
    ~Camera() {
        CQuillmereDoc& camera = m_document->GetCamera();
        m_pane->ReleaseCamera();
        camera.m_actionHandler.Stop();
        m_view->ControlWorkerThread(CQMListView::kStopWorker);
        camera.CloseImageStore();
        m_frame->Destroy();
        wxYield();
        delete m_view; // the document goes with its last view
    }
    long Frames() const { return static_cast<long>(m_window->GetFrameNumber()); }

private:
    CQuillmereDocument* m_document;
    wxMDIChildFrame* m_frame = nullptr;
    CCaptureWnd* m_window = nullptr;
    CPlaybackDlg* m_pane = nullptr;
    CQMListView* m_view = nullptr;
};

// The Debian "motion" with one camera file per camera, all fetching the same frames: its
// "mjpeg://" client asks the frame server for one picture per frame, as our URL source does.
// With saving on, every frame counts as motion ("emulate_motion"), as every frame does for our
// cameras with their fixed threshold; its own detection did not see this scene's motion.
class MotionPeer {
public:
    MotionPeer(const fs::path& folder, const std::string& url, int cameras, int width, int height,
               bool saving) {
        const std::string program = qm::FindProgram("motion");
        if (program.empty()) {
            return;
        }
        fs::create_directories(folder);
        const fs::path config = folder / "motion.conf";
        {
            std::ofstream out(config);
            out << "daemon off\nsetup_mode off\nlog_level 1\n"
                << "log_file " << (folder / "motion.log").string() << "\n"
                << "webcontrol_port 0\nstream_port 0\n";
            for (int i = 0; i < cameras; ++i) {
                const fs::path cameraFile = folder / ("camera" + std::to_string(i + 1) + ".conf");
                std::ofstream(cameraFile)
                    << "camera_id " << i + 1 << "\nnetcam_url mjpeg://"
                    << url.substr(url.find("://") + 3) << "\nwidth " << width << "\nheight "
                    << height << "\nframerate " << 1000 / kFrameIntervalMs
                    << "\nthreshold 1\nmovie_output off\npicture_output "
                    << (saving ? "on\nemulate_motion on" : "off") << "\ntarget_dir "
                    << (folder / ("pictures" + std::to_string(i + 1))).string() << "\n";
                out << "camera " << cameraFile.string() << "\n";
            }
        }
        m_pid = fork();
        if (m_pid == 0) {
            execl(program.c_str(), program.c_str(), "-n", "-c", config.c_str(), nullptr);
            _exit(127);
        }
    }
    ~MotionPeer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsRunning() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// Arguments: cameras, width, height, saving.
void CamerasPerCore(benchmark::State& state) {
    const int cameras = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const bool saving = state.range(3) != 0;
    qm::KeepFreedPictureMemory();
    // The program asks only its tool bars and panes' buttons for their commands' states.
    qm::gui::AskOnlyCommandStateWindows();
    char folderName[] = "/tmp/qm_bench_cameras_XXXXXX";
    const fs::path folder = mkdtemp(folderName);
    {
        FrameServer server(folder / "server", width, height);
        if (!server.IsRunning()) {
            state.SkipWithError("lighttpd did not start");
            return;
        }
        for (auto _ : state) {
            auto main = std::make_unique<MainWindow>();
            std::vector<std::unique_ptr<Camera>> running;
            for (int i = 0; i < cameras; ++i) {
                running.push_back(std::make_unique<Camera>(main->Frame(),
                                                           folder / "cameras" / std::to_string(i),
                                                           server.Url(), width, height, saving));
            }
            RunEventLoopFor(kWarmUp);
            std::vector<long> framesBefore;
            for (const auto& camera : running) {
                framesBefore.push_back(camera->Frames());
            }
            const long publishedBefore = server.Published();
            const long picturesBefore = PicturesUnder(folder / "cameras");
            const double cpuBefore = qm::bench::ProcessSeconds();
            long idlePasses = 0;
            auto countPass = [&](wxIdleEvent& event) {
                event.Skip();
                ++idlePasses;
            };
            wxTheApp->Bind(wxEVT_IDLE, countPass);
            const auto started = Clock::now();
            RunEventLoopFor(kSpell);
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            wxTheApp->Unbind(wxEVT_IDLE, countPass);
            state.counters["idle_passes_per_s"] = static_cast<double>(idlePasses) / seconds;
            const double cpu = qm::bench::ProcessSeconds() - cpuBefore;
            const double published = static_cast<double>(server.Published() - publishedBefore);
            state.counters["pictures_per_camera_s"] =
                static_cast<double>(PicturesUnder(folder / "cameras") - picturesBefore) / seconds /
                cameras;
            double keptShare = 1;
            for (std::size_t i = 0; i < running.size(); ++i) {
                const double kept = static_cast<double>(running[i]->Frames() - framesBefore[i]);
                keptShare = std::min(keptShare, published > 0 ? kept / published : 0);
            }
            const double oursPercent = cpu / seconds / cameras * 100;
            state.counters["cpu_percent_per_camera"] = oursPercent;
            // The whole process, as for motion: run one configuration per process for figures
            // that no earlier configuration's freed memory adds to.
            state.counters["rss_mb_per_camera"] =
                static_cast<double>(ResidentKilobytes(getpid())) / 1024 / cameras;
            state.counters["least_frames_kept"] = keptShare;
            running.clear();
            main.reset();

            MotionPeer motion(folder / "motion", server.Url(), cameras, width, height, saving);
            if (motion.Pid() > 0) {
                std::this_thread::sleep_for(kWarmUp);
                const long motionPicturesBefore = PicturesUnder(folder / "motion");
                const double motionBefore = ProcessCpuSeconds(motion.Pid());
                const auto motionStarted = Clock::now();
                std::this_thread::sleep_for(kSpell);
                const double motionSeconds =
                    std::chrono::duration<double>(Clock::now() - motionStarted).count();
                const double motionCpu = ProcessCpuSeconds(motion.Pid()) - motionBefore;
                const double motionPercent = motionCpu / motionSeconds / cameras * 100;
                state.counters["motion_pictures_per_camera_s"] =
                    static_cast<double>(PicturesUnder(folder / "motion") - motionPicturesBefore) /
                    motionSeconds / cameras;
                state.counters["motion_cpu_percent_per_camera"] = motionPercent;
                state.counters["motion_rss_mb_per_camera"] =
                    static_cast<double>(ResidentKilobytes(motion.Pid())) / 1024 / cameras;
                state.counters["ratio"] = motionPercent > 0 ? oursPercent / motionPercent : 0;
                if (!motion.IsRunning()) {
                    state.SkipWithError("motion ended during the spell");
                }
            }
        }
    }
    fs::remove_all(folder);
}
// One idle pass of the GUI thread over the windows of N running cameras, as the spell above
// makes hundreds a second: update-UI events asked of every window, as wxWidgets does by default,
// against only of the windows that show commands' states, as the program asks. Thread CPU time,
// the two alternately.
void IdlePass(benchmark::State& state) {
    const int cameras = static_cast<int>(state.range(0));
    qm::KeepFreedPictureMemory();
    char folderName[] = "/tmp/qm_bench_idle_XXXXXX";
    const fs::path folder = mkdtemp(folderName);
    {
        FrameServer server(folder / "server", kPaneWidth, kPaneWidth * 3 / 4);
        if (!server.IsRunning()) {
            state.SkipWithError("lighttpd did not start");
            return;
        }
        auto main = std::make_unique<MainWindow>();
        std::vector<std::unique_ptr<Camera>> running;
        for (int i = 0; i < cameras; ++i) {
            running.push_back(
                std::make_unique<Camera>(main->Frame(), folder / "cameras" / std::to_string(i),
                                         server.Url(), kPaneWidth, kPaneWidth * 3 / 4, false));
        }
        RunEventLoopFor(kWarmUp);
        qm::bench::PinToCurrentCore();
        qm::bench::PairedTimes times;
        for (auto _ : state) {
            times.Theirs([] {
                wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
                wxTheApp->ProcessIdle();
            });
            times.Ours([] {
                qm::gui::AskOnlyCommandStateWindows();
                wxTheApp->ProcessIdle();
            });
        }
        times.Report(state, "asked_marked", "asked_all");
        running.clear();
        main.reset();
    }
    fs::remove_all(folder);
}
BENCHMARK(IdlePass)->ArgName("cameras")->Arg(16);

BENCHMARK(CamerasPerCore)
    ->ArgNames({"cameras", "w", "h", "saving"})
    ->ArgsProduct({{1, 4, 8, 16}, {320}, {240}, {0, 1}})
    ->ArgsProduct({{1, 4, 8, 16}, {640}, {480}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return qm::bench::RunWindowedBenchmarks(argc, argv);
}
