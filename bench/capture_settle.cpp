#include "bench/recorded_camera.h"
#include "bench_support.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"
#include "imaging/sample_grabber_cb.h"
#include "platform/capture/capture_device.h"
#include "platform/capture/test_pattern_drawing.h"
#include "platform/tick_clock.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <turbojpeg.h>
#include <vector>

// A USB camera sending 640×480 motion JPEG at 30 frames per second to a device shared by
// cameras on two inputs, each switch followed by a settling time of one second: of every 31
// frames the grabber keeps one, the first after the settling time, and the GUI thread makes it
// into a camera's picture. Measured: the processor time per kept frame, with the frames the
// grabber drops handed over as the camera sends them, against the least a kept frame takes:
// one frame converted and made into the picture. The camera's clock is the benchmark's, so no
// time is spent waiting.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint64_t kFrameMs = 33;
constexpr std::uint64_t kSettleMs = 1000;
constexpr int kFramesPerKept = 31;

std::vector<BYTE> RecordedFrame() {
    CTestPatternFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    std::vector<BYTE> canvas;
    DrawTestPattern(frame, canvas);
    tjhandle jpeg = tjInitCompress();
    std::vector<BYTE> raw;
    std::size_t length = 0;
    EncodeTestPattern(frame, canvas, {kPixelFormatMjpeg, kWidth, kHeight, 0, 0}, jpeg, raw, length);
    tjDestroy(jpeg);
    raw.resize(length);
    return raw;
}

void BM_SettlingSharedDevice(benchmark::State& state) {
    qm::bench::PinToCores(1);
    std::uint64_t now = 1000000;
    qm::SetTickSource([&now] { return now; });
    const std::vector<BYTE> recorded = RecordedFrame();
    qm::bench::RecordedCamera camera(
        {kPixelFormatMjpeg, kWidth, kHeight, 0, static_cast<std::uint32_t>(recorded.size())});
    CSampleGrabberCB grabber;
    camera.StartStreaming(&grabber);
    std::vector<BYTE> taken;
    BITMAPINFOHEADER header{};
    std::unique_ptr<CImage> picture;
    std::int64_t kept = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerKept; ++i) {
            now += kFrameMs;
            camera.Feed(recorded.data(), recorded.size());
        }
        if (grabber.TakeFrame(taken, header)) {
            picture = RotateMirrorImage(header, taken.data(), taken.size(), 0, std::move(picture));
            ++kept;
        }
        // The device switches to the other camera's input and settles.
        grabber.SettleUntil(now + kSettleMs);
    }
    camera.StopStreaming();
    qm::SetTickSource({});
    state.counters["kept_frames"] = static_cast<double>(kept);
    state.counters["frames_per_kept"] =
        kept ? static_cast<double>(state.iterations()) * kFramesPerKept / static_cast<double>(kept)
             : 0;
    state.SetLabel("time per kept frame");
    if (kept != state.iterations()) {
        state.SkipWithError("a switch kept no frame");
    }
}
BENCHMARK(BM_SettlingSharedDevice)->Unit(benchmark::kMillisecond);

void BM_OneFrameKept(benchmark::State& state) {
    qm::bench::PinToCores(1);
    const std::vector<BYTE> frame = RecordedFrame();
    CFrameConverter converter;
    converter.SetFormat({kPixelFormatMjpeg, kWidth, kHeight, 0, 0});
    std::vector<BYTE> dib(converter.GetDibSize());
    std::unique_ptr<CImage> picture;
    for (auto _ : state) {
        converter.Convert(frame.data(), frame.size(), dib.data());
        picture =
            RotateMirrorImage(converter.GetHeader(), dib.data(), dib.size(), 0, std::move(picture));
        benchmark::DoNotOptimize(picture.get());
    }
}
BENCHMARK(BM_OneFrameKept)->Unit(benchmark::kMillisecond);

} // namespace
