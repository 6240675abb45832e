// Sixteen cameras' image workers on two cores: what a picture costs the worker against what
// stamping and encoding the same picture costs in memory.

#include "engine/image_worker.h"

#include "bench/bench_support.h"
#include "engine/image_list.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/dispatch_queue.h"
#include "platform/heap_tuning.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kCameras = 16;
constexpr int kWorkerCores = 2;
constexpr int kOldRecords = 2000;
constexpr int kSeconds = 60;
constexpr int kPicturesPerSecond = 2;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMemoryPictures = 32;
constexpr std::time_t kStart = 1734141786;

using Clock = std::chrono::steady_clock;

// A camera's view: its own shading and grain, with a bright bar that moves a step per picture.
class MovingScene {
public:
    explicit MovingScene(int camera) : m_camera(camera) {
        m_frame.Create(kWidth, kHeight, 24, -1);
        unsigned noise = 7919u * static_cast<unsigned>(camera + 1);
        BYTE* bits = m_frame.GetBits();
        for (DWORD i = 0; i < m_frame.GetImageSize(); ++i) {
            noise = noise * 1103515245 + 12345;
            bits[i] = static_cast<BYTE>((i / 3 % kWidth) / 4 + camera * 9 + ((noise >> 16) & 15));
        }
    }

    const CImage& Next() {
        DrawBar(0);
        m_position = (m_position + 8 + m_camera) % (kWidth - kBarWidth);
        DrawBar(0xFF);
        return m_frame;
    }

private:
    static constexpr int kBarWidth = 40;

    void DrawBar(BYTE value) {
        for (int y = 0; y < kHeight; ++y) {
            BYTE* row = m_frame.GetBits() + static_cast<size_t>(y) * m_frame.GetEffWidth();
            std::fill(row + m_position * 3, row + (m_position + kBarWidth) * 3, value);
        }
    }

    CImage m_frame;
    int m_camera;
    int m_position = 0;
};

// The list view on the benchmark's thread, which is the GUI thread: hands out the records.
class ListView : public qm::MessageTarget {
public:
    explicit ListView(CQuillmereDoc& doc) : m_doc(doc), m_handle(*this) {}
    HWND Get() const { return m_handle.Get(); }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == UM_GETIMAGELIST) {
            return AnswerImageListRequest(wParam, m_doc);
        }
        return 0;
    }

private:
    CQuillmereDoc& m_doc;
    qm::WindowHandle m_handle;
};

void SetUpDocument(CQuillmereDoc& doc, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_imageDir = folder.string() + "/";
        records.m_captureSettings.m_useSubFolder = FALSE;
        records.m_eventSettings.m_limitTimerPictures = FALSE;
        records.m_eventSettings.m_freeSpaceMinimum = 0;
    });
    doc.ScanImageFolder("", nullptr);
    while (doc.OnIdle()) {
    }
}

// One camera with its worker and 2000 stored pictures that need nothing.
struct Camera {
    Camera(const std::filesystem::path& folder, int number) : view(doc), scene(number) {
        SetUpDocument(doc, folder);
        for (int i = 0; i < kOldRecords; ++i) {
            auto entry = std::make_unique<CImageEntry>();
            entry->InitNew(&doc, nullptr, kStart - kOldRecords + i, EVT_TIMER, 0);
            entry->m_format = FMT_JPG;
            doc.AppendImage(std::move(entry));
        }
        doc.SetListView(view.Get());
        host.BindCamera(doc, doc.Records(), doc.m_actionHandler);
        host.m_listView = view.Get();
        worker.Start([this] { ImageWorkerThread(host); });
    }
    ~Camera() {
        host.Stop();
        worker.Join();
    }

    // What the alarm engine does at once (CActionHandler::ProcessImage). Buffer type 1 (the
    // default): the picture stamped in memory, its save left to the worker. Buffer type 2: the
    // raw frame kept in memory for the worker while it keeps up, else written as a BMP file; the
    // stamping and the JPEG left to the worker.
    void AddPicture(std::time_t time, int bufferType) {
        auto entry = std::make_unique<CImageEntry>();
        entry->InitNew(&doc, nullptr, time, EVT_MOTION, 0);
        entry->SetImage(std::make_unique<CImage>(scene.Next()));
        added.push_back(entry.get());
        doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_bufferType = bufferType;
        });
        doc.m_actionHandler.ProcessImage(entry.release());
    }
    bool AllDone() const {
        for (const CImageEntry* record : added) {
            if (record->m_flags.load() != 0) {
                return false;
            }
        }
        return true;
    }

    CQuillmereDoc doc;
    ListView view;
    MovingScene scene;
    CImageWorkerHost host;
    qm::WorkerThread worker;
    std::vector<CImageEntry*> added;
};

// Thread CPU seconds per picture of what the worker must do at the least: stamp the title and
// the logo into the picture and encode it as JPEG, all in memory.
double MemoryStampAndEncodeSeconds(const std::filesystem::path& folder) {
    CQuillmereDoc doc;
    SetUpDocument(doc, folder);
    MovingScene scene(kCameras);
    std::vector<BYTE> jpeg;
    double seconds = 0;
    // The first picture also finds the font, once for the whole program: not timed.
    for (int i = -1; i < kMemoryPictures; ++i) {
        CImageEntry entry;
        entry.InitNew(&doc, nullptr, kStart, EVT_MOTION, 0);
        entry.SetImage(std::make_unique<CImage>(scene.Next()));
        const double start = qm::bench::ThreadSeconds();
        entry.ApplyOverlay();
        entry.GetImage()->SetJpegQuality(doc.GetJpegQuality());
        jpeg.clear();
        entry.GetImage()->WriteJpeg(qm::bench::AppendToBytes, &jpeg);
        if (i >= 0) {
            seconds += qm::bench::ThreadSeconds() - start;
        }
    }
    return seconds / kMemoryPictures;
}

// Sixteen cameras make two 640x480 pictures a second each for sixty controlled seconds, as fast
// as the GUI thread can hand them over; the time runs until every worker has written every
// picture as JPEG (and with buffer type 2 stamped it first). The workers have two cores; the GUI
// thread, which stamps or writes the raw frames, a third. Items per second: pictures finished per
// wall-clock second. The worker's CPU is the process's less the GUI thread's; the ratio sets it
// against stamping and encoding the picture in memory, for buffer type 1 the worker's whole job
// and more.
void BM_SixteenCamerasFinishAMinuteOfPictures(benchmark::State& state) {
    qm::KeepFreedPictureMemory();
    const int bufferType = static_cast<int>(state.range(0));
    char folderName[] = "/tmp/qm_bench_XXXXXX";
    const std::filesystem::path root = mkdtemp(folderName);
    std::atomic<std::time_t> now{kStart};
    qm::SetTimeSource([&] { return now.load(); });
    const int guiCore = qm::bench::PinToCores(kWorkerCores);
    const double memorySeconds = MemoryStampAndEncodeSeconds(root / "memory");
    double workerSeconds = 0;
    double handOverSeconds = 0;

    for (auto _ : state) {
        state.PauseTiming();
        qm::bench::PinToCores(kWorkerCores);
        qm::DispatchQueue queue;
        std::vector<std::unique_ptr<Camera>> cameras;
        for (int i = 0; i < kCameras; ++i) {
            cameras.push_back(std::make_unique<Camera>(root / std::to_string(i), i));
        }
        qm::bench::PinToCore(guiCore);
        now = kStart;
        const double processStart = qm::bench::ProcessSeconds();
        const double guiStart = qm::bench::ThreadSeconds();
        state.ResumeTiming();
        const auto started = Clock::now();

        for (int tick = 0; tick < kSeconds * kPicturesPerSecond; ++tick) {
            now = kStart + tick / kPicturesPerSecond;
            // Each camera's frame is an event of its own: the workers' requests are answered
            // between them, as the GUI thread's event loop would.
            for (auto& camera : cameras) {
                camera->AddPicture(now, bufferType);
                queue.RunPending();
            }
        }
        handOverSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        for (auto& camera : cameras) {
            while (!camera->AllDone()) {
                queue.RunNext(std::chrono::milliseconds(10));
            }
        }

        state.PauseTiming();
        workerSeconds +=
            (qm::bench::ProcessSeconds() - processStart) - (qm::bench::ThreadSeconds() - guiStart);
        cameras.clear();
        for (int i = 0; i < kCameras; ++i) {
            std::filesystem::remove_all(root / std::to_string(i));
        }
        state.ResumeTiming();
    }
    const double pictures =
        static_cast<double>(state.iterations()) * kCameras * kSeconds * kPicturesPerSecond;
    state.SetItemsProcessed(static_cast<int64_t>(pictures));
    state.counters["worker_ms_per_picture"] = workerSeconds / pictures * 1e3;
    state.counters["memory_ms_per_picture"] = memorySeconds * 1e3;
    state.counters["ratio"] = workerSeconds / pictures / memorySeconds;
    // How long the GUI thread took to write the raw frames: the rate cannot pass pictures / this.
    state.counters["hand_over_s"] = handOverSeconds / static_cast<double>(state.iterations());
    qm::SetTimeSource({});
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SixteenCamerasFinishAMinuteOfPictures)
    ->ArgName("buffer_type")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
