#include "engine/motion_detector.h"

#include "engine/capture_settings.h"
#include "imaging/image.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<CImage> NoiseFrame(int width, int height, unsigned seed) {
    auto frame = std::make_unique<CImage>();
    frame->Create(width, height, 24, -1);
    std::srand(seed);
    BYTE* bits = frame->GetBits();
    for (DWORD i = 0; i < frame->GetImageSize(); ++i) {
        bits[i] = static_cast<BYTE>(std::rand());
    }
    return frame;
}

// One motion check per iteration, alternating between two noisy frames so that every check
// compares pictures that differ. Arguments: width, height, with mask, display mode.
void BM_DetectMotion(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool withMask = state.range(2) != 0;
    const int mode = static_cast<int>(state.range(3));
    auto first = NoiseFrame(width, height, 1);
    auto second = NoiseFrame(width, height, 2);
    auto mask = NoiseFrame(320, 240, 3);
    CCaptureSettings settings;
    CMotionDetector detector;
    bool odd = false;
    for (auto _ : state) {
        const CImage* frame = odd ? first.get() : second.get();
        odd = !odd;
        benchmark::DoNotOptimize(
            detector.Detect(frame, withMask ? mask.get() : nullptr, mode, settings));
    }
    const CImage* working = detector.GetDisplayImage();
    state.counters["working_pixels"] = working->GetWidth() * working->GetHeight();
    state.counters["ns_per_working_pixel"] = benchmark::Counter(
        static_cast<double>(working->GetWidth() * working->GetHeight()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DetectMotion)
    ->ArgNames({"w", "h", "mask", "mode"})
    ->ArgsProduct({{640}, {480}, {0, 1}, {0, 7}})
    ->ArgsProduct({{1280}, {720}, {0, 1}, {0, 7}})
    ->Unit(benchmark::kMicrosecond);

// For scale: the sum of absolute differences of every byte of two whole frames, per pixel.
void BM_PlainFrameDifference(benchmark::State& state) {
    auto first = NoiseFrame(640, 480, 1);
    auto second = NoiseFrame(640, 480, 2);
    const BYTE* a = first->GetBits();
    const BYTE* b = second->GetBits();
    const DWORD bytes = first->GetImageSize();
    for (auto _ : state) {
        DWORD sum = 0;
        for (DWORD i = 0; i < bytes; i += 3) {
            sum += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) +
                   std::abs(a[i + 2] - b[i + 2]);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_PlainFrameDifference)->Unit(benchmark::kMicrosecond);

} // namespace
