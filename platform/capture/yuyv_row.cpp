#include "platform/capture/yuyv_row.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace qm::capture {

namespace {

// The fixed-point BT.601 studio-range matrix, scaled by 64: Y is widened to 16 bits by repeating
// its byte and multiplied by kYScale keeping the high half; the chroma terms take U and V as
// they are, and the biases take away their offsets of 128 and Y's of 16 (with the rounding).
constexpr int kYScale = 18997;
constexpr int kYBias = -1160;
constexpr int kBlueFromU = 128;
constexpr int kGreenFromU = 25;
constexpr int kGreenFromV = 52;
constexpr int kRedFromV = 102;
constexpr int kBlueBias = kBlueFromU * 128 - kYBias;
constexpr int kGreenBias = kGreenFromU * 128 + kGreenFromV * 128 + kYBias;
constexpr int kRedBias = kRedFromV * 128 - kYBias;
constexpr int kFractionBits = 6;

BYTE Clamp(int value) {
    return static_cast<BYTE>(std::clamp(value >> kFractionBits, 0, 255));
}

void PixelsToBgr(const BYTE* yuyv, BYTE* bgr, int width) {
    for (int x = 0; x < width; ++x, bgr += 3) {
        const BYTE* pair = yuyv + x / 2 * 4;
        YuyvPixelToBgr(pair[x % 2 * 2], pair[1], pair[3], bgr);
    }
}

// Copies the picked pixels from the first one not yet picked on out of a converted line, adding
// their bytes to sums.
void PickFromLine(const BYTE* line, int step, BYTE* sampled, int sampledWidth, int first,
                  std::array<int, 3>& sums) {
    for (int x = first; x < sampledWidth; ++x) {
        const BYTE* pixel = line + static_cast<std::ptrdiff_t>(3 * x) * step;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            sampled[3 * x + static_cast<int>(channel)] = pixel[channel];
            sums[channel] += pixel[channel];
        }
    }
}

} // namespace

void YuyvPixelToBgr(BYTE y, BYTE u, BYTE v, BYTE* bgr) {
    const int luma = static_cast<int>(static_cast<std::uint32_t>(y * 0x0101) * kYScale >> 16);
    bgr[0] = Clamp(luma + u * kBlueFromU - kBlueBias);
    bgr[1] = Clamp(luma + kGreenBias - (u * kGreenFromU + v * kGreenFromV));
    bgr[2] = Clamp(luma + v * kRedFromV - kRedBias);
}

#ifdef __x86_64__

bool HasYuyvRowVector() {
    static const bool vector =
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return vector;
}

namespace {

constexpr int kStep = 32; // pixels a step: 64 bytes in, 96 out

// Where a pixel's bytes are in a converted step: its blue and green bytes in the packed
// blue-green vector (per 128-bit quarter: b0..b7 g0..g7 for the quarter's 8 pixels) as 0..63, its
// red byte in the red vector (r0..r7 twice per quarter) as 64..127.
constexpr int BlueByte(int pixel) {
    return 16 * (pixel / 8) + pixel % 8;
}
constexpr int GreenByte(int pixel) {
    return BlueByte(pixel) + 8;
}
constexpr int RedByte(int pixel) {
    return 64 + BlueByte(pixel);
}

// Where each output byte of a step comes from. Two whole vectors of it; the second's upper half
// is not used.
constexpr std::array<BYTE, 4 * kStep> InterleaveIndex() {
    std::array<BYTE, 4 * kStep> index{};
    for (int out = 0; out < 3 * kStep; ++out) {
        const int pixel = out / 3;
        const int channel = out % 3;
        index[static_cast<std::size_t>(out)] = static_cast<BYTE>(channel == 0   ? BlueByte(pixel)
                                                                 : channel == 1 ? GreenByte(pixel)
                                                                                : RedByte(pixel));
    }
    return index;
}
constexpr std::array<BYTE, 4 * kStep> kInterleave = InterleaveIndex();

// Per 128-bit quarter (four pixel pairs): each pixel's U and V bytes side by side.
constexpr std::array<BYTE, 2 * kStep> PairUvIndex() {
    std::array<BYTE, 2 * kStep> index{};
    for (int i = 0; i < 2 * kStep; ++i) {
        const int pixel = i % 16 / 2;
        index[static_cast<std::size_t>(i)] = static_cast<BYTE>(pixel / 2 * 4 + 1 + i % 2 * 2);
    }
    return index;
}
constexpr std::array<BYTE, 2 * kStep> kPairUv = PairUvIndex();

// The pixels a step picks at every step-th pixel, the first of them at pixel phase of the step:
// where their bytes come from, in blue, green, red order, and masks of their bytes in the packed
// blue-green vector and (first copy) in the red vector. Step 1 picks the whole step, whose bytes
// the line's own stores hold; only its masks are used.
struct StepPicks {
    alignas(64) BYTE from[64] = {};
    int count = 0;
    std::uint64_t blueGreen = 0;
    std::uint64_t red = 0;
};

struct SampleTables {
    SampleTables() {
        for (int step = 1; step <= kMostYuyvSampleStep; ++step) {
            for (int phase = 0; phase < step; ++phase) {
                StepPicks& picks = of[step][phase];
                for (int pixel = phase; pixel < kStep; pixel += step, ++picks.count) {
                    const int at = 3 * picks.count;
                    if (at + 2 < 64) {
                        picks.from[at] = static_cast<BYTE>(BlueByte(pixel));
                        picks.from[at + 1] = static_cast<BYTE>(GreenByte(pixel));
                        picks.from[at + 2] = static_cast<BYTE>(RedByte(pixel));
                    }
                    picks.blueGreen |= std::uint64_t{1} << BlueByte(pixel);
                    picks.blueGreen |= std::uint64_t{1} << GreenByte(pixel);
                    picks.red |= std::uint64_t{1} << (RedByte(pixel) - 64);
                }
            }
        }
    }
    StepPicks of[kMostYuyvSampleStep + 1][kMostYuyvSampleStep];
};

// The sum of the 64-bit lanes selected by mask (a bit per lane).
__attribute__((target("avx512f"), always_inline)) inline int Total(__m512i lanes, unsigned mask) {
    alignas(64) long long values[8];
    _mm512_store_si512(values, lanes);
    long long sum = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
        sum += (mask >> lane & 1) != 0 ? values[lane] : 0;
    }
    return static_cast<int>(sum);
}

// The blue and green bytes of a step's 32 pixels, packed as BlueByte and GreenByte say, and their
// red bytes as RedByte says. In 16-bit lanes, each sum stays within 0..65535 before the bias is
// taken away; the unsigned saturating subtraction gives 0 where the pixel rule's negative value
// clamps to 0, and the shift and the saturating pack give the rest of the clamp. The loop is
// bound by its vector operations: Y's byte is repeated by one bitwise select of the lane and the
// lane shifted, and V × kRedFromV (at most 26010) comes from the byte multiply-add that leaves U
// out, where GCC would make the 16-bit multiply five shifts and adds.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline void
ConvertStep(const BYTE* yuyv, __m512i& blueGreen, __m512i& redOnly) {
    constexpr int kHighOrLowAndMask = 0xF8; // a | (b & c)
    const __m512i lowByte = _mm512_set1_epi16(0xFF);
    const __m512i pixels = _mm512_loadu_si512(yuyv);
    const __m512i luma = _mm512_mulhi_epu16(
        _mm512_ternarylogic_epi32(_mm512_slli_epi16(pixels, 8), pixels, lowByte, kHighOrLowAndMask),
        _mm512_set1_epi16(kYScale));
    const __m512i uv = _mm512_shuffle_epi8(pixels, _mm512_loadu_si512(kPairUv.data()));
    const __m512i u = _mm512_and_si512(uv, lowByte);
    const __m512i blue =
        _mm512_srli_epi16(_mm512_subs_epu16(_mm512_add_epi16(luma, _mm512_slli_epi16(u, 7)),
                                            _mm512_set1_epi16(kBlueBias)),
                          kFractionBits);
    const __m512i green = _mm512_srli_epi16(
        _mm512_subs_epu16(_mm512_add_epi16(luma, _mm512_set1_epi16(kGreenBias)),
                          _mm512_maddubs_epi16(uv, _mm512_set1_epi16(static_cast<short>(
                                                       kGreenFromU | kGreenFromV << 8)))),
        kFractionBits);
    const __m512i red = _mm512_srli_epi16(
        _mm512_subs_epu16(
            _mm512_add_epi16(luma, _mm512_maddubs_epi16(
                                       uv, _mm512_set1_epi16(static_cast<short>(kRedFromV << 8)))),
            _mm512_set1_epi16(kRedBias)),
        kFractionBits);
    blueGreen = _mm512_packus_epi16(blue, green);
    redOnly = _mm512_packus_epi16(red, red);
}

// A step's 96 bytes, the last 32 by a plain store of the vector's low half: a masked store costs
// several times as much on some processors (AMD's). (The half is taken with a zeroing mask: GCC
// 12's plain cast warns of an undefined value in its header.)
__attribute__((target("avx512f"), always_inline)) inline void StoreStep(BYTE* bgr, __m512i first,
                                                                        __m512i last) {
    _mm512_storeu_si512(bgr, first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgr + 2 * kStep),
                        _mm512_maskz_extracti64x4_epi64(0xF, last, 0));
}

} // namespace

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void YuyvRowToBgr(const BYTE* yuyv,
                                                                         BYTE* bgr, int width) {
    const __m512i firstBytes = _mm512_loadu_si512(kInterleave.data());
    const __m512i lastBytes = _mm512_loadu_si512(kInterleave.data() + 2 * kStep);
    int x = 0;
    for (; x + kStep <= width; x += kStep, yuyv += 2 * kStep, bgr += 3 * kStep) {
        __m512i blueGreen, redOnly;
        ConvertStep(yuyv, blueGreen, redOnly);
        StoreStep(bgr, _mm512_permutex2var_epi8(blueGreen, firstBytes, redOnly),
                  _mm512_permutex2var_epi8(blueGreen, lastBytes, redOnly));
    }
    PixelsToBgr(yuyv, bgr, width - x);
}

// The picked pixels' sums come from the converted bytes by sums of absolute differences: of the
// blue-green vector, whose even 64-bit lanes hold blue bytes and odd ones green, and of the red
// vector. Steps whose picks would reach past sampledWidth leave them to the end, which reads
// them back from the line.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::array<int, 3>
YuyvRowToBgrSampled(const BYTE* yuyv, BYTE* bgr, int width, int step, BYTE* sampled,
                    int sampledWidth) {
    static const SampleTables tables;
    const __m512i firstBytes = _mm512_loadu_si512(kInterleave.data());
    const __m512i lastBytes = _mm512_loadu_si512(kInterleave.data() + 2 * kStep);
    const __m512i zero = _mm512_setzero_si512();
    const BYTE* const line = bgr;
    const int pickedEnd = sampledWidth * step;
    const int phaseShift = kStep % step;
    __m512i blueGreenSums = zero;
    __m512i redSums = zero;
    int phase = 0;
    int done = 0;
    int x = 0;
    for (; x + kStep <= width; x += kStep, yuyv += 2 * kStep, bgr += 3 * kStep) {
        __m512i blueGreen, redOnly;
        ConvertStep(yuyv, blueGreen, redOnly);
        const __m512i first = _mm512_permutex2var_epi8(blueGreen, firstBytes, redOnly);
        const __m512i last = _mm512_permutex2var_epi8(blueGreen, lastBytes, redOnly);
        StoreStep(bgr, first, last);
        if (x + kStep > pickedEnd) {
            continue;
        }
        const StepPicks& picks = tables.of[step][phase];
        BYTE* out = sampled + 3 * done;
        if (step == 1) {
            StoreStep(out, first, last);
        } else {
            // A whole vector where the picked row has room: the next step's picks or the end's
            // write over what lies past this step's.
            const __m512i picked =
                _mm512_permutex2var_epi8(blueGreen, _mm512_load_si512(picks.from), redOnly);
            if (3 * done + 64 <= 3 * sampledWidth) {
                _mm512_storeu_si512(out, picked);
            } else {
                _mm512_mask_storeu_epi8(out, (std::uint64_t{1} << (3 * picks.count)) - 1, picked);
            }
        }
        blueGreenSums = _mm512_add_epi64(
            blueGreenSums,
            _mm512_sad_epu8(_mm512_maskz_mov_epi8(picks.blueGreen, blueGreen), zero));
        redSums = _mm512_add_epi64(
            redSums, _mm512_sad_epu8(_mm512_maskz_mov_epi8(picks.red, redOnly), zero));
        done += picks.count;
        phase -= phaseShift;
        if (phase < 0) {
            phase += step;
        }
    }
    PixelsToBgr(yuyv, bgr, width - x);
    std::array<int, 3> sums{Total(blueGreenSums, 0x55), Total(blueGreenSums, 0xAA),
                            Total(redSums, 0xFF)};
    PickFromLine(line, step, sampled, sampledWidth, done, sums);
    return sums;
}

#else

bool HasYuyvRowVector() {
    return false;
}

std::array<int, 3> YuyvRowToBgrSampled(const BYTE* yuyv, BYTE* bgr, int width, int step,
                                       BYTE* sampled, int sampledWidth) {
    PixelsToBgr(yuyv, bgr, width);
    std::array<int, 3> sums{};
    PickFromLine(bgr, step, sampled, sampledWidth, 0, sums);
    return sums;
}

void YuyvRowToBgr(const BYTE* yuyv, BYTE* bgr, int width) {
    PixelsToBgr(yuyv, bgr, width);
}

#endif

} // namespace qm::capture
