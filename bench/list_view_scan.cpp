// Reading a camera's image folder until the image list shows every row, against the same scan
// with no window. 20,000 empty files named as the program names them lie in 100 day folders;
// both runs start with CQuillmereDoc::ScanImageFolder and let idle processing read the names
// (CAppServices::OnIdle batches reader steps). The list's run ends when its control holds every
// row and has painted them. Run it pinned to one core under Xvfb:
//     xvfb-run -a taskset -c 3 build/bin/bench_list_view_scan
#include "bench/bench_gui_main.h"
#include "engine/app_services.h"
#include "engine/quillmere_doc.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/quillmere_document.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <wx/app.h>
#include <wx/frame.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 200;

struct ImageFolder {
    fs::path path;
    ImageFolder() {
        char name[] = "/tmp/qm_bench_scan_XXXXXX";
        path = mkdtemp(name);
        const std::time_t start = 1765000000;
        for (int day = 0; day < kFolders; ++day) {
            const std::time_t dayStart = start + day * 86400;
            std::tm local{};
            localtime_r(&dayStart, &local);
            char folder[16];
            std::strftime(folder, sizeof folder, "%y%m%d", &local);
            fs::create_directories(path / folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::time_t time = dayStart + i * 60;
                localtime_r(&time, &local);
                char file[64];
                std::strftime(file, sizeof file, "qv_%y-%m-%d_%H-%M-%S", &local);
                std::ofstream(path / folder /
                              (std::string(file) + "_" + std::to_string(i % 90) + ".jpg"));
            }
        }
    }
    ~ImageFolder() { fs::remove_all(path); }
};

ImageFolder& Folder() {
    static ImageFolder folder;
    return folder;
}

void SetUpCamera(CQuillmereDoc& camera) {
    camera.SetDefaults();
    camera.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_imageDir = Folder().path.string() + "/";
        records.m_captureSettings.m_pDoc = &camera;
    });
}

void StoreAlone(benchmark::State& state) {
    auto* document = new CQuillmereDocument;
    CQuillmereDoc& camera = document->GetCamera();
    SetUpCamera(camera);
    for (auto _ : state) {
        camera.ScanImageFolder("", nullptr);
        for (LONG idle = 0; CAppServices::OnIdle(idle); ++idle) {
        }
        if (camera.GetImages().size() != kFolders * kFilesPerFolder) {
            state.SkipWithError("not every name was read");
        }
    }
    camera.CloseImageStore();
    delete document;
}

void WithListView(benchmark::State& state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "scan", wxPoint(0, 0), wxSize(800, 600));
    auto* document = new CQuillmereDocument;
    CQuillmereDoc& camera = document->GetCamera();
    SetUpCamera(camera);
    auto* view = new CQMListView(*document);
    CQMListCtrl* list = view->CreateListCtrl(frame, wxID_ANY);
    frame->Show();
    wxYield();
    for (auto _ : state) {
        camera.ScanImageFolder("", nullptr);
        for (LONG idle = 0; CAppServices::OnIdle(idle); ++idle) {
            wxTheApp->ProcessPendingEvents();
        }
        list->Refresh();
        list->Update();
        if (list->GetItemCount() != kFolders * kFilesPerFolder) {
            state.SkipWithError("the list does not show every row");
        }
    }
    camera.CloseImageStore();
    frame->Destroy();
    wxYield();
    delete view; // the document goes with its last view
}

} // namespace

BENCHMARK(StoreAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WithListView)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return qm::bench::RunWindowedBenchmarks(argc, argv);
}
