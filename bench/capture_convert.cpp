#include "platform/capture/capture_format.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

// A 640×480 YUYV camera frame into the 24-bit DIB the sources hand out, beside a plain copy of
// the same 614,400 bytes: the goal is at most eight times the copy.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::size_t kYuyvBytes = kWidth * kHeight * 2;

std::vector<BYTE> YuyvFrame() {
    std::vector<BYTE> frame(kYuyvBytes);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<BYTE>(i * 7 + i / 1280);
    }
    return frame;
}

void BM_YuyvToDib(benchmark::State& state) {
    const std::vector<BYTE> frame = YuyvFrame();
    CFrameConverter converter;
    converter.SetFormat({kPixelFormatYuyv, kWidth, kHeight, 0, 0});
    std::vector<BYTE> dib(converter.GetDibSize());
    for (auto _ : state) {
        converter.Convert(frame.data(), frame.size(), dib.data());
        benchmark::DoNotOptimize(dib.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kYuyvBytes));
}
BENCHMARK(BM_YuyvToDib);

void BM_CopySameBytes(benchmark::State& state) {
    const std::vector<BYTE> frame = YuyvFrame();
    std::vector<BYTE> copy(kYuyvBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kYuyvBytes));
}
BENCHMARK(BM_CopySameBytes);

} // namespace
