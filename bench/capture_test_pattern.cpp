/*
 * Drives one shared test-pattern source with four camera clients through a dispatch queue for a
 * fixed run and reports their rates. Each BenchCamera receives the source's messages on the queue:
 * it counts each new frame, checks it against the input stamped into its pixels, and at once marks
 * itself waiting for the next. The benchmark opens the source on the first camera, adds the rest
 * as clients, pumps the queue for the run, then reads the process's processor time and each
 * camera's counters.
 */
#include "imaging/direct_show_source.h"
#include "imaging/image.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/dispatch_queue.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sys/resource.h>
#include <vector>

// One test-pattern device at 15 frames per second, 640×480 YUYV, shared by four cameras on two
// inputs in turn with no settling time, for ten seconds: the alternation allows each camera 7.5
// frames per second. Reported: the slowest camera's rate, frames of the wrong input (must be 0)
// and the process's processor time in percent of one core.

namespace {

using namespace std::chrono_literals;

constexpr auto kRunTime = 10s;
constexpr int kComposite = 1;
constexpr int kSVideo = 2;

// A camera client whose settings select the test-pattern device, one fixed input and no settling
// time, so that switching inputs adds no wait of its own.
class BenchCamera : public CImageSourceClient, public qm::MessageTarget {
public:
    explicit BenchCamera(int input) {
        m_settings.m_deviceName = "Test Pattern";
        m_settings.m_sourceType = 2;
        m_settings.m_width = 640;
        m_settings.m_height = 480;
        m_settings.m_input = input;
        m_settings.m_channelSettleTime = 0;
        m_settings.m_setFrameRate = FALSE;
        m_settings.m_framesPerSecond = 15;
    }

    HWND GetSafeHwnd() const override { return m_handle.Get(); }
    const CImageSourceSettings* GetSourceSettings() const override { return &m_settings; }
    int GetFrameInterval() const override { return 66; }
    void Invalidate(BOOL) override {}
    void ChangeSourceSettings(const std::function<void(CImageSourceSettings&)>& change) override {
        change(m_settings);
    }

    // A frame counts only when a stamp can be read from it; a stamp naming the other input is
    // counted as wrong.
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
        if (message == UM_FILEREADY && m_source) {
            m_source->OnFileReady();
        } else if (message == UM_NEWFRAME) {
            CTestPatternStamp stamp;
            if (m_currentFrame &&
                ReadTestPatternStamp(*m_currentFrame->GetDIB(), m_currentFrame->GetBits(), stamp)) {
                ++m_frames;
                if (stamp.input != m_settings.m_input) {
                    ++m_wrongInput;
                }
            }
            m_waiting = TRUE; // asks for the next frame at once
        }
        return 0;
    }

    CImageSourceSettings m_settings;
    CImageSource* m_source = nullptr;
    int m_frames = 0;
    int m_wrongInput = 0;
    qm::WindowHandle m_handle{*this};
};

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time of the whole process, so work on any of its threads counts; the two
    // microsecond fields may add up past a second, which the division still handles.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_FourCamerasOnTwoInputs(benchmark::State& state) {
    for (auto _ : state) {
        qm::DispatchQueue queue;
        std::vector<std::unique_ptr<BenchCamera>> cameras;
        for (int input : {kSVideo, kComposite, kSVideo, kComposite}) {
            cameras.push_back(std::make_unique<BenchCamera>(input));
        }
        CDirectShowSource source(cameras[0].get());
        source.Open();
        // The source was opened with the first camera; the other three share it as further
        // clients.
        for (std::size_t i = 1; i < cameras.size(); ++i) {
            source.AddClient(cameras[i].get());
        }
        for (auto& camera : cameras) {
            camera->m_source = &source;
            // Every camera starts out waiting, so each one asks for its first frame.
            camera->m_waiting = TRUE;
        }
        const double startCpu = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kRunTime) {
            // Waits up to 100 ms for a message, then handles any others already queued, so the
            // run's clock is checked at least that often.
            queue.RunNext(100ms);
            queue.RunPending();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessorSeconds() - startCpu;
        source.Close();
        // Starts high so that the first camera's rate replaces it: rates of 7.4, 7.5, 7.5 and 7.6
        // give 7.4.
        double slowest = 1e9;
        int wrong = 0;
        for (const auto& camera : cameras) {
            slowest = std::min(slowest, camera->m_frames / seconds);
            wrong += camera->m_wrongInput;
            // Cleared so that a message handled later is not forwarded to the closed source, which
            // goes out of scope at the end of this iteration.
            camera->m_source = nullptr;
        }
        for (std::size_t i = 1; i < cameras.size(); ++i) {
            source.RemoveClient(cameras[i].get());
        }
        state.counters["slowest_fps"] = slowest;
        state.counters["wrong_input"] = wrong;
        // Per cent of one core: 2 s of processor time over 10 s gives 20.
        state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    }
}
BENCHMARK(BM_FourCamerasOnTwoInputs)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
