// The motion check as a camera on a capture device runs it: the device's raw frame lent to the
// grabber in the device's buffer, then converted from there into the window's image with the
// working picture sampled and compared in the same pass, then the check; beside it, in the same
// loop, the vectorised absolute difference of the same two raw frames, the least work any
// comparison of them could do.

#include "engine/motion_detector.h"

#include "bench/bench_support.h"
#include "bench/recorded_camera.h"
#include "engine/capture_settings.h"
#include "imaging/captured_frame.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"
#include "imaging/sample_grabber_cb.h"
#include "platform/capture/capture_format.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <immintrin.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A raw capture buffer as a device delivers it: 24-bit rows, top-down (BGR), or YUYV with two
// bytes a pixel. Noise, so that every check compares frames that differ.
struct CaptureBuffer {
    CaptureBuffer(int width, int height, bool yuyv, unsigned seed) {
        format = {yuyv ? kPixelFormatYuyv : kPixelFormatBgr24, width, height, 0, 0};
        const size_t bytes = static_cast<size_t>(yuyv ? (width + 1) / 2 * 4 : width * 3) *
                             static_cast<size_t>(height);
        bits.resize(bytes);
        unsigned noise = seed;
        for (BYTE& byte : bits) {
            noise = noise * 1103515245 + 12345;
            byte = static_cast<BYTE>(noise >> 16);
        }
    }
    CCaptureFormat format;
    std::vector<BYTE> bits;
};

// What happens to each frame before the check, as on a device source: the device offers the
// frame's buffer to the grabber (on the device's thread), which keeps it lent; the GUI thread
// takes the frame over, and the capture window, whose check is due, converts it from the
// device's buffer into its image and samples it in the same pass (the first frame, with no image
// yet, is converted whole); then the buffer goes back to the device.
class FramePath {
public:
    explicit FramePath(const CaptureBuffer& buffer) : m_camera(buffer.format) {
        m_converter.SetFormat(buffer.format);
        m_grabber.AcceptRawFrames(true);
        m_camera.StartStreaming(&m_grabber);
    }
    // buffer: the device's number of the buffer holding the frame.
    const CImage* Convert(const CaptureBuffer& frame, int buffer,
                          CMotionDetector* detector = nullptr, const CImage* mask = nullptr) {
        m_camera.Feed(frame.bits.data(), frame.bits.size(), buffer);
        BITMAPINFOHEADER header{};
        std::optional<CCaptureFormat> rawFormat;
        CCaptureLoan lent;
        m_grabber.TakeFrame(m_frame, header, &rawFormat, &lent);
        CCapturedFrame captured(m_converter, lent.GetBytes(), lent.GetLength(), m_dib);
        if (!detector || !m_image || !detector->ConvertAndSample(*m_image, captured, mask)) {
            m_image = RotateMirrorImage(captured.GetHeader(), captured.GetDibBits(),
                                        captured.GetDibLength(), 0, std::move(m_image));
        }
        return m_image.get();
    }

private:
    CFrameConverter m_converter;
    CSampleGrabberCB m_grabber;
    // Stops before the grabber goes.
    qm::bench::RecordedCamera m_camera;
    std::vector<BYTE> m_frame;
    std::vector<BYTE> m_dib;
    std::unique_ptr<CImage> m_image;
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

// One check per iteration, alternating between two noisy frames. Arguments: width, height,
// YUYV frames, with mask, display mode. The ratio is the hand-over, the conversion and the
// check over the whole-frame difference of the same two capture buffers.
void BM_ConvertAndDetectMotion(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool yuyv = state.range(2) != 0;
    const bool withMask = state.range(3) != 0;
    const int mode = static_cast<int>(state.range(4));
    const CaptureBuffer frames[2] = {{width, height, yuyv, 1}, {width, height, yuyv, 2}};
    const CaptureBuffer maskBuffer(320, 240, false, 3);
    FramePath maskPath(maskBuffer);
    const CImage mask(*maskPath.Convert(maskBuffer, 0));
    FramePath path(frames[0]);
    CCaptureSettings settings;
    CMotionDetector detector;
    int next = 0;
    qm::bench::PinToCurrentCore();
    qm::bench::PairedTimes times;
    for (auto _ : state) {
        const CaptureBuffer& frame = frames[next];
        const int buffer = next;
        next ^= 1;
        times.Ours([&] {
            const CImage* checkMask = withMask ? &mask : nullptr;
            benchmark::DoNotOptimize(detector.Detect(
                path.Convert(frame, buffer, &detector, checkMask), checkMask, mode, settings));
        });
        times.Theirs([&] {
            benchmark::DoNotOptimize(WholeFrameDifference(
                frame.bits.data(), frames[next].bits.data(), frame.bits.size()));
        });
    }
    times.Report(state, "check", "sad");
}

BENCHMARK(BM_ConvertAndDetectMotion)
    ->ArgNames({"w", "h", "yuyv", "mask", "mode"})
    ->ArgsProduct({{320}, {240}, {0, 1}, {0, 1}, {0, 7}})
    ->ArgsProduct({{640}, {480}, {0, 1}, {0, 1}, {0, 7}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {0, 1}, {0, 7}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
