// The time chart of a month with 20,000 pictures drawn into a memory bitmap, beside 20,000 plain
// line calls into the same device context: drawing a record must cost no more than its line.

#include "bench/bench_gui_main.h"
#include "bench/bench_support.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "shell/gui/qm_time_view.h"

#include <cstdlib>
#include <memory>
#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace {

// Twenty thousand records are charted, and the plain-line loop below draws the same number of
// lines, so both halves do one drawing step per record.
constexpr int kRecords = 20000;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// 2024-07-31 12:00 UTC; the records cover July.
constexpr std::time_t kNow = 1722427200;
constexpr std::time_t kJulyFirst = 1719792000;

void FillCamera(CQuillmereDoc& doc) {
    // The records start half an hour after kJulyFirst and end half an hour before kNow, so span
    // leaves out that hour; record 0 lands at kJulyFirst + 1800 and record 19999 just short of
    // kNow - 1800.
    const std::time_t span = kNow - kJulyFirst - 3600;
    for (int i = 0; i < kRecords; ++i) {
        auto record = std::make_unique<CImageEntry>();
        record->m_time = kJulyFirst + 1800 + span * i / kRecords;
        // A step of 37 walks the counters through 0 to 99, the same walk the plain lines use for
        // their heights.
        record->m_counter = (i * 37) % 100;
        // Every 50th record is a timer, else every 97th a trigger, else motion; a record divisible
        // by both, such as 0 or 4850, is a timer because the first test wins.
        record->m_eventType = i % 50 == 0 ? EVT_TIMER : i % 97 == 0 ? EVT_TRIGGER : EVT_MOTION;
        record->m_selected = i % 10 == 0;
        doc.AppendImage(std::move(record));
    }
}

void MonthChartBesidePlainLines(benchmark::State& state) {
    // With TZ set to UTC, month boundaries agree with kNow and kJulyFirst, which are seconds since
    // the epoch.
    setenv("TZ", "UTC", 1);
    tzset();
    qm::bench::PinToCurrentCore();
    CQuillmereDoc doc;
    FillCamera(doc);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "chart");
    frame->SetClientSize(kWidth, kHeight);
    auto* view = new CQMTimeView(frame, wxID_ANY, doc);
    view->SetSize(0, 0, kWidth, kHeight);
    // The fixed clock keeps the chart on July, whatever the real date.
    view->SetClock([] { return kNow; });
    view->OnInitialUpdate();
    if (view->GetLevel() != kChartMonth) {
        state.SkipWithError("the chart did not open at the month level");
    }
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    const wxPen red(wxColour(255, 0, 0));
    qm::bench::PairedTimes times;
    for (auto _ : state) {
        times.Ours([&] { view->OnDraw(dc); });
        times.Theirs([&] {
            dc.SetPen(red);
            for (int i = 0; i < kRecords; ++i) {
                // Lines spread over the width minus 35-pixel margins, e.g. i = 10000 gives x = 35
                // + 10000 * 1210 / 20000 = 640, and rise at most 699 pixels above y = 730.
                const int x = 35 + i * (kWidth - 70) / kRecords;
                dc.DrawLine(x, 730, x, 730 - (i * 37) % 700);
            }
        });
    }
    times.Report(state, "chart", "lines");
    // The bitmap is released from the device context before both go out of scope.
    dc.SelectObject(wxNullBitmap);
    delete frame;
}

} // namespace

BENCHMARK(MonthChartBesidePlainLines)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv) {
    return qm::bench::RunWindowedBenchmarks(argc, argv);
}
