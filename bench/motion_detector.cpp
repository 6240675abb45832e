// The motion check as a camera runs it: the captured frame converted into the window's image,
// then compared; beside it, in the same loop, the vectorised absolute difference of the same
// two whole frames, the least work any comparison of them could do.

#include "engine/motion_detector.h"

#include "bench/bench_support.h"
#include "engine/capture_settings.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <immintrin.h>
#include <memory>
#include <vector>

namespace {

// A raw 24-bit capture buffer as a source hands it over: header, bottom-up padded rows.
struct CaptureBuffer {
    CaptureBuffer(int width, int height, unsigned seed) {
        header = {40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        const size_t stride = static_cast<size_t>((width * 24 + 31) / 32 * 4);
        header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
        bits.resize(header.biSizeImage);
        unsigned noise = seed;
        for (BYTE& byte : bits) {
            noise = noise * 1103515245 + 12345;
            byte = static_cast<BYTE>(noise >> 16);
        }
    }
    BITMAPINFOHEADER header;
    std::vector<BYTE> bits;
};

// Sum of absolute differences of every byte, 32 at a time.
__attribute__((target("avx2"))) std::uint64_t WholeFrameDifference(const BYTE* a, const BYTE* b,
                                                                   size_t bytes) {
    __m256i sum = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        sum = _mm256_add_epi64(sum, _mm256_sad_epu8(x, y));
    }
    std::uint64_t total = static_cast<std::uint64_t>(_mm256_extract_epi64(sum, 0)) +
                          static_cast<std::uint64_t>(_mm256_extract_epi64(sum, 1)) +
                          static_cast<std::uint64_t>(_mm256_extract_epi64(sum, 2)) +
                          static_cast<std::uint64_t>(_mm256_extract_epi64(sum, 3));
    for (; i < bytes; ++i) {
        total += static_cast<std::uint64_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
    }
    return total;
}

// One check per iteration, alternating between two noisy frames so that every check compares
// pictures that differ. Arguments: width, height, with mask, display mode. The ratio is the
// conversion and check over the whole-frame difference of the same frames.
void BM_ConvertAndDetectMotion(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool withMask = state.range(2) != 0;
    const int mode = static_cast<int>(state.range(3));
    const CaptureBuffer frames[2] = {{width, height, 1}, {width, height, 2}};
    const CaptureBuffer maskBuffer(320, 240, 3);
    const std::unique_ptr<CImage> mask = RotateMirrorImage(
        maskBuffer.header, maskBuffer.bits.data(), maskBuffer.bits.size(), 0, nullptr);
    CCaptureSettings settings;
    CMotionDetector detector;
    std::unique_ptr<CImage> image;
    int next = 0;
    qm::bench::PinToCurrentCore();
    qm::bench::PairedTimes times;
    for (auto _ : state) {
        const CaptureBuffer& frame = frames[next];
        next ^= 1;
        times.Ours([&] {
            image = RotateMirrorImage(frame.header, frame.bits.data(), frame.bits.size(), 0,
                                      std::move(image));
            benchmark::DoNotOptimize(
                detector.Detect(image.get(), withMask ? mask.get() : nullptr, mode, settings));
        });
        times.Theirs([&] {
            benchmark::DoNotOptimize(WholeFrameDifference(
                frame.bits.data(), frames[next].bits.data(), frame.bits.size()));
        });
    }
    times.Report(state, "check", "sad");
}

BENCHMARK(BM_ConvertAndDetectMotion)
    ->ArgNames({"w", "h", "mask", "mode"})
    ->ArgsProduct({{640}, {480}, {0, 1}, {0, 7}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {0, 7}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
