// Frame conversion of 24-bit frames beside a plain memcpy of the same bytes.

#include "imaging/frame_conversion.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

struct RawFrame {
    RawFrame(int width, int height) {
        header = {40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        // Rows are padded to a multiple of 4 bytes: for width 640, (15360 + 31) / 32 * 4 = 1920
        // bytes, and for width 1 a 3-byte row takes 4.
        size_t stride = static_cast<size_t>((width * 24 + 31) / 32 * 4);
        header.biSizeImage = static_cast<DWORD>(stride * height);
        bits.resize(header.biSizeImage);
        for (size_t i = 0; i < bits.size(); ++i) {
            // The byte pattern wraps modulo 256, so the frame is not one uniform value.
            bits[i] = static_cast<BYTE>(i * 7);
        }
    }
    BITMAPINFOHEADER header;
    std::vector<BYTE> bits;
};

void BM_Memcpy(benchmark::State& state) {
    RawFrame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<BYTE> target(frame.bits.size());
    for (auto _ : state) {
        std::memcpy(target.data(), frame.bits.data(), frame.bits.size());
        // Makes the copied bytes count as observed, so the compiler cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    // Throughput counts the padded image size, the same measure BM_RotateMirrorImage reports, so
    // the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bits.size()));
}

// Steady state of a running camera: the image of the previous frame is reused.
void BM_RotateMirrorImage(benchmark::State& state) {
    RawFrame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int flags = static_cast<int>(state.range(2));
    std::unique_ptr<CImage> image;
    for (auto _ : state) {
        // The first call gets a null image; each later call receives the previous result back
        // through the move.
        image = RotateMirrorImage(frame.header, frame.bits.data(), frame.bits.size(), flags,
                                  std::move(image));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bits.size()));
}

void BM_ResampleImage(benchmark::State& state) {
    RawFrame frame(640, 480);
    for (auto _ : state) {
        // ResampleImage consumes its source, so each iteration needs a fresh one; building it is
        // kept out of the timing.
        state.PauseTiming();
        auto source =
            RotateMirrorImage(frame.header, frame.bits.data(), frame.bits.size(), 0, nullptr);
        state.ResumeTiming();
        auto scaled = ResampleImage(std::move(source), 320, 240);
        // Keeps the scaled result alive so the resample is not optimised away.
        benchmark::DoNotOptimize(scaled.get());
    }
}

BENCHMARK(BM_Memcpy)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotateMirrorImage)
    ->ArgNames({"width", "height", "flags"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, kFrameInterlaceFilter})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, kFrameInterlaceFilter})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResampleImage)->Unit(benchmark::kMicrosecond);

} // namespace
