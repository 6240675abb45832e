#include "engine/image_worker.h"

#include "engine/image_list.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/dispatch_queue.h"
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
constexpr int kOldRecords = 2000;
constexpr int kSeconds = 60;
constexpr int kPicturesPerSecond = 2;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::time_t kStart = 1734141786;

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

// One camera with its worker and 2000 stored pictures that need nothing.
struct Camera {
    explicit Camera(const std::filesystem::path& folder) : view(doc) {
        std::filesystem::create_directories(folder);
        doc.m_captureSettings.m_imageDir = folder.string() + "/";
        doc.m_captureSettings.m_useSubFolder = FALSE;
        doc.m_captureSettings.m_bufferType = 2;
        doc.m_eventSettings.m_limitTimerPictures = FALSE;
        doc.m_eventSettings.m_freeSpaceMinimum = 0;
        doc.ScanImageFolder("", nullptr);
        while (doc.OnIdle()) {
        }
        for (int i = 0; i < kOldRecords; ++i) {
            auto entry = std::make_unique<CImageEntry>();
            entry->InitNew(&doc, nullptr, kStart - kOldRecords + i, EVT_TIMER, 0);
            entry->m_format = FMT_JPG;
            doc.AppendImage(std::move(entry));
        }
        doc.SetListView(view.Get());
        host.m_pDoc = &doc;
        host.m_listView = view.Get();
        worker.Start([this] { ImageWorkerThread(host); });
    }
    ~Camera() {
        host.m_stop.Set();
        worker.Join();
    }

    // What the alarm engine does at once with buffer type 2: the raw frame as a BMP file, the
    // stamping and the JPEG left to the worker.
    void AddPicture(const CImage& frame, std::time_t time) {
        auto entry = std::make_unique<CImageEntry>();
        entry->InitNew(&doc, nullptr, time, EVT_MOTION, 0);
        entry->SetImage(std::make_unique<CImage>(frame));
        entry->Save(FMT_BMP);
        entry->m_flags.store(IEF_OVERLAYPENDING | IEF_SAVEPENDING | IEF_ACTIONSPENDING);
        added.push_back(entry.get());
        doc.CountImage(EVT_MOTION, TRUE);
        doc.AppendImage(std::move(entry));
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
    CImageWorkerHost host;
    qm::WorkerThread worker;
    std::vector<CImageEntry*> added;
};

// Sixteen cameras make two 640x480 pictures a second each for sixty controlled seconds, as fast
// as the GUI thread can hand them over; the time runs until every worker has stamped and written
// every picture as JPEG. Items per second: pictures finished per wall-clock second.
void BM_SixteenCamerasFinishAMinuteOfPictures(benchmark::State& state) {
    char folderName[] = "/tmp/qm_bench_XXXXXX";
    const std::filesystem::path root = mkdtemp(folderName);
    CImage frame;
    frame.Create(kWidth, kHeight, 24, -1);
    for (DWORD i = 0; i < frame.GetImageSize(); ++i) {
        frame.GetBits()[i] = static_cast<BYTE>(i * 7 / 3);
    }
    std::atomic<std::time_t> now{kStart};
    qm::SetTimeSource([&] { return now.load(); });

    for (auto _ : state) {
        state.PauseTiming();
        qm::DispatchQueue queue;
        std::vector<std::unique_ptr<Camera>> cameras;
        for (int i = 0; i < kCameras; ++i) {
            cameras.push_back(std::make_unique<Camera>(root / std::to_string(i)));
        }
        now = kStart;
        state.ResumeTiming();

        for (int tick = 0; tick < kSeconds * kPicturesPerSecond; ++tick) {
            now = kStart + tick / kPicturesPerSecond;
            for (auto& camera : cameras) {
                camera->AddPicture(frame, now);
            }
            queue.RunPending();
        }
        for (auto& camera : cameras) {
            while (!camera->AllDone()) {
                queue.RunNext(std::chrono::milliseconds(10));
            }
        }

        state.PauseTiming();
        cameras.clear();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCameras * kSeconds * kPicturesPerSecond);
    qm::SetTimeSource({});
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SixteenCamerasFinishAMinuteOfPictures)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
