#include "platform/capture/yuyv_row.h"

#include <algorithm>
#include <array>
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

// Where each output byte of a step comes from, out of the packed blue-green bytes (per 128-bit
// quarter: b0..b7 g0..g7, for the quarter's 8 pixels) as 0..63 and the red bytes (r0..r7 twice
// per quarter) as 64..127. Two whole vectors of it; the second's upper half is not used.
constexpr std::array<BYTE, 4 * kStep> InterleaveIndex() {
    std::array<BYTE, 4 * kStep> index{};
    for (int out = 0; out < 3 * kStep; ++out) {
        const int pixel = out / 3;
        const int quarter = pixel / 8;
        const int place = pixel % 8;
        const int channel = out % 3;
        index[static_cast<std::size_t>(out)] = static_cast<BYTE>(
            channel == 2 ? 64 + 16 * quarter + place : 16 * quarter + 8 * channel + place);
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

} // namespace

// In 16-bit lanes, each sum stays within 0..65535 before the bias is taken away; the unsigned
// saturating subtraction gives 0 where the pixel rule's negative value clamps to 0, and the
// shift and the saturating pack give the rest of the clamp.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void YuyvRowToBgr(const BYTE* yuyv,
                                                                         BYTE* bgr, int width) {
    const __m512i pairUv = _mm512_loadu_si512(kPairUv.data());
    const __m512i yScale = _mm512_set1_epi16(kYScale);
    const __m512i greenFactors =
        _mm512_set1_epi16(static_cast<short>(kGreenFromU | kGreenFromV << 8));
    const __m512i redFromV = _mm512_set1_epi16(kRedFromV);
    const __m512i lowByte = _mm512_set1_epi16(0xFF);
    const __m512i blueBias = _mm512_set1_epi16(kBlueBias);
    const __m512i greenBias = _mm512_set1_epi16(kGreenBias);
    const __m512i redBias = _mm512_set1_epi16(kRedBias);
    const __m512i firstBytes = _mm512_loadu_si512(kInterleave.data());
    const __m512i lastBytes = _mm512_loadu_si512(kInterleave.data() + 2 * kStep);
    constexpr __mmask64 kLowHalf = 0xFFFFFFFF;
    int x = 0;
    for (; x + kStep <= width; x += kStep, yuyv += 2 * kStep, bgr += 3 * kStep) {
        const __m512i pixels = _mm512_loadu_si512(yuyv);
        const __m512i y = _mm512_and_si512(pixels, lowByte);
        const __m512i luma =
            _mm512_mulhi_epu16(_mm512_or_si512(y, _mm512_slli_epi16(y, 8)), yScale);
        const __m512i uv = _mm512_shuffle_epi8(pixels, pairUv);
        const __m512i u = _mm512_and_si512(uv, lowByte);
        const __m512i v = _mm512_srli_epi16(uv, 8);
        const __m512i blue = _mm512_srli_epi16(
            _mm512_subs_epu16(_mm512_add_epi16(luma, _mm512_slli_epi16(u, 7)), blueBias),
            kFractionBits);
        const __m512i green =
            _mm512_srli_epi16(_mm512_subs_epu16(_mm512_add_epi16(luma, greenBias),
                                                _mm512_maddubs_epi16(uv, greenFactors)),
                              kFractionBits);
        const __m512i red = _mm512_srli_epi16(
            _mm512_subs_epu16(_mm512_add_epi16(luma, _mm512_mullo_epi16(v, redFromV)), redBias),
            kFractionBits);
        const __m512i blueGreen = _mm512_packus_epi16(blue, green);
        const __m512i redOnly = _mm512_packus_epi16(red, red);
        _mm512_storeu_si512(bgr, _mm512_permutex2var_epi8(blueGreen, firstBytes, redOnly));
        _mm512_mask_storeu_epi8(bgr + 2 * kStep, kLowHalf,
                                _mm512_permutex2var_epi8(blueGreen, lastBytes, redOnly));
    }
    PixelsToBgr(yuyv, bgr, width - x);
}

#else

bool HasYuyvRowVector() {
    return false;
}

void YuyvRowToBgr(const BYTE* yuyv, BYTE* bgr, int width) {
    PixelsToBgr(yuyv, bgr, width);
}

#endif

} // namespace qm::capture
