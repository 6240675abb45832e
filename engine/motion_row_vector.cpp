#include "engine/motion_row_vector.h"

#ifdef __x86_64__

#include "engine/motion_detector.h"

#include <immintrin.h>

namespace qm::motion {

namespace {

constexpr int kBytesPerPixel = 3;

// A step of the row loops: three 32-byte vectors of 96 bytes, a whole number of pixels, each
// split into a low and a high vector of 16-bit lanes the way the byte unpacking splits them:
// low holds bytes 0-7 and 16-23, high bytes 8-15 and 24-31. A lane thus holds the same channel
// at every step. Named by the channels its two 128-bit halves start with, each of the six
// vectors of a step is one of three kinds: (0, 1), (2, 0) or (1, 2).
constexpr int kStepBytes = 96;
// Steps added up in 16-bit lanes before they move into wider sums: a change adds at most 255 to
// a lane per vector (two of a kind per step), a level term 510 (six per step), and a lane holds
// 32767.
constexpr int kChangeStepsPerLaneSum = 64;
constexpr int kLevelStepsPerLaneSum = 10;

// The changes current - previous of 32 bytes in 16-bit lanes: each byte of the current row
// beside its previous one, multiplied by 1 and -1 and added in pairs.
__attribute__((target("avx2"), always_inline)) inline void
LoadChanges(const BYTE* current, const BYTE* previous, __m256i& low, __m256i& high) {
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(current));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(previous));
    const __m256i plusMinus = _mm256_set1_epi16(static_cast<short>(0xFF01));
    low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(now, before), plusMinus);
    high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(now, before), plusMinus);
}

// The mask bytes of 32 bytes, split as LoadChanges splits them.
__attribute__((target("avx2"), always_inline)) inline void
LoadWeights(const BYTE* weights, __m256i& low, __m256i& high) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
    low = _mm256_unpacklo_epi8(bytes, _mm256_setzero_si256());
    high = _mm256_unpackhi_epi8(bytes, _mm256_setzero_si256());
}

// WeighByMask on 16 lanes: the high half of value × 257 × weight is the quotient or one below it,
// and the remainder, below 510, tells which.
__attribute__((target("avx2"), always_inline)) inline __m256i WeighLanes(__m256i value,
                                                                         __m256i weight) {
    const __m256i scaledWeight = _mm256_mullo_epi16(weight, _mm256_set1_epi16(257));
    const __m256i quotient = _mm256_mulhi_epu16(value, scaledWeight);
    const __m256i remainder = _mm256_sub_epi16(
        _mm256_mullo_epi16(value, weight), _mm256_mullo_epi16(quotient, _mm256_set1_epi16(255)));
    const __m256i roundUp = _mm256_cmpgt_epi16(remainder, _mm256_set1_epi16(254));
    return _mm256_and_si256(_mm256_sub_epi16(quotient, roundUp), _mm256_set1_epi16(0xFF));
}

short Change(const BYTE* current, const BYTE* previous, int i) {
    return static_cast<short>(current[i] - previous[i]);
}

// The level's terms of 32 bytes added to lanes: |change - mean|, weighted when masked.
template <bool Masked>
__attribute__((target("avx2"), always_inline)) inline __m256i
AddLevelTerms(__m256i lanes, const BYTE* current, const BYTE* previous, const BYTE* weights,
              __m256i lowMean, __m256i highMean) {
    __m256i low, high;
    LoadChanges(current, previous, low, high);
    low = _mm256_abs_epi16(_mm256_sub_epi16(low, lowMean));
    high = _mm256_abs_epi16(_mm256_sub_epi16(high, highMean));
    if constexpr (Masked) {
        __m256i lowWeight, highWeight;
        LoadWeights(weights, lowWeight, highWeight);
        low = WeighLanes(low, lowWeight);
        high = WeighLanes(high, highWeight);
    }
    return _mm256_add_epi16(lanes, _mm256_add_epi16(low, high));
}

// The means in the lanes of a kind of vector, from means repeated in channel order.
__attribute__((target("avx2"), always_inline)) inline __m256i MeanKind(const short* repeated,
                                                                       int first, int second) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(repeated + second),
                               reinterpret_cast<const __m128i*>(repeated + first));
}

template <bool Masked>
__attribute__((target("avx2"), always_inline)) inline DWORD
LevelOfSteps(const BYTE* current, const BYTE* previous, const BYTE* mask, int bytes,
             const std::array<short, 3>& mean) {
    // The means in the lanes of the three kinds of vector: eight lanes from each channel on.
    alignas(32) short repeated[24];
    for (int k = 0; k < 24; k += kBytesPerPixel) {
        repeated[k] = mean[0];
        repeated[k + 1] = mean[1];
        repeated[k + 2] = mean[2];
    }
    const __m256i mean01 = MeanKind(repeated, 0, 1);
    const __m256i mean20 = MeanKind(repeated, 2, 0);
    const __m256i mean12 = MeanKind(repeated, 1, 2);
    __m256i total = _mm256_setzero_si256();
    int i = 0;
    while (i + kStepBytes <= bytes) {
        __m256i lanes = _mm256_setzero_si256();
        for (int step = 0; step < kLevelStepsPerLaneSum && i + kStepBytes <= bytes;
             ++step, i += kStepBytes) {
            const BYTE* weights = Masked ? mask + i : nullptr;
            lanes =
                AddLevelTerms<Masked>(lanes, current + i, previous + i, weights, mean01, mean20);
            lanes = AddLevelTerms<Masked>(lanes, current + i + 32, previous + i + 32,
                                          Masked ? weights + 32 : nullptr, mean20, mean12);
            lanes = AddLevelTerms<Masked>(lanes, current + i + 64, previous + i + 64,
                                          Masked ? weights + 64 : nullptr, mean12, mean01);
        }
        total = _mm256_add_epi32(total, _mm256_madd_epi16(lanes, _mm256_set1_epi16(1)));
    }
    alignas(32) int values[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(values), total);
    DWORD level = 0;
    for (int value : values) {
        level += static_cast<DWORD>(value);
    }
    // i is a whole number of pixels here.
    for (; i < bytes; ++i) {
        const auto change = static_cast<short>(Change(current, previous, i) -
                                               mean[static_cast<std::size_t>(i % kBytesPerPixel)]);
        const auto difference = static_cast<unsigned short>(change < 0 ? -change : change);
        level += Masked ? WeighByMask(difference, mask[i]) : difference;
    }
    return level;
}

} // namespace

bool HasRowVector() {
    static const bool vector = __builtin_cpu_supports("avx2");
    return vector;
}

__attribute__((target("avx2"))) std::array<int, 3> ChangeSums(const BYTE* current,
                                                              const BYTE* previous, int bytes) {
    std::array<int, 3> sums{};
    int i = 0;
    while (i + kStepBytes <= bytes) {
        __m256i kind01 = _mm256_setzero_si256();
        __m256i kind20 = _mm256_setzero_si256();
        __m256i kind12 = _mm256_setzero_si256();
        for (int step = 0; step < kChangeStepsPerLaneSum && i + kStepBytes <= bytes;
             ++step, i += kStepBytes) {
            __m256i low, high;
            LoadChanges(current + i, previous + i, low, high);
            kind01 = _mm256_add_epi16(kind01, low);
            kind20 = _mm256_add_epi16(kind20, high);
            LoadChanges(current + i + 32, previous + i + 32, low, high);
            kind20 = _mm256_add_epi16(kind20, low);
            kind12 = _mm256_add_epi16(kind12, high);
            LoadChanges(current + i + 64, previous + i + 64, low, high);
            kind12 = _mm256_add_epi16(kind12, low);
            kind01 = _mm256_add_epi16(kind01, high);
        }
        // The halves in the order of their first channels 0, 2, 1, 0, 2, 1 hold the channels in
        // pixel order: value k is channel k % 3.
        alignas(32) short values[48];
        const auto store = [&values](int at, __m128i half) {
            _mm_store_si128(reinterpret_cast<__m128i*>(values + at), half);
        };
        store(0, _mm256_castsi256_si128(kind01));
        store(8, _mm256_castsi256_si128(kind20));
        store(16, _mm256_castsi256_si128(kind12));
        store(24, _mm256_extracti128_si256(kind20, 1));
        store(32, _mm256_extracti128_si256(kind12, 1));
        store(40, _mm256_extracti128_si256(kind01, 1));
        for (int k = 0; k < 48; k += kBytesPerPixel) {
            sums[0] += values[k];
            sums[1] += values[k + 1];
            sums[2] += values[k + 2];
        }
    }
    // i is a whole number of pixels here.
    for (; i < bytes; ++i) {
        sums[static_cast<std::size_t>(i % kBytesPerPixel)] += Change(current, previous, i);
    }
    return sums;
}

__attribute__((target("avx2"))) DWORD CompensatedLevel(const BYTE* current, const BYTE* previous,
                                                       const BYTE* mask, int bytes,
                                                       const std::array<short, 3>& mean) {
    return mask ? LevelOfSteps<true>(current, previous, mask, bytes, mean)
                : LevelOfSteps<false>(current, previous, mask, bytes, mean);
}

bool CanSamplePixels(int step) {
    // A 16-byte load holds two pixels or more of the step.
    return step >= 2 && kBytesPerPixel * step + kBytesPerPixel <= 16;
}

__attribute__((target("avx2"))) void SamplePixels(const BYTE* in, std::size_t inBytes, int step,
                                                  BYTE* out, int width) {
    const int stride = kBytesPerPixel * step;
    // Each 128-bit lane loads 16 bytes and keeps the pixels that start within its first 13.
    const int perLane = (16 - kBytesPerPixel) / stride + 1;
    alignas(16) signed char pick[16];
    for (int b = 0; b < 16; ++b) {
        pick[b] = b < perLane * kBytesPerPixel
                      ? static_cast<signed char>(b / kBytesPerPixel * stride + b % kBytesPerPixel)
                      : -1;
    }
    const __m256i shuffle =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pick)));
    const std::size_t laneBytes = static_cast<std::size_t>(perLane) * kBytesPerPixel;
    const std::size_t inStep = static_cast<std::size_t>(perLane) * static_cast<std::size_t>(stride);
    const std::size_t outBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    std::size_t read = 0;
    std::size_t written = 0;
    // The high lane's 16-byte store reaches laneBytes + 16 bytes beyond the block's start; the
    // next block writes again over what lies past its own pixels.
    for (; read + inStep + 16 <= inBytes && written + laneBytes + 16 <= outBytes;
         read += 2 * inStep, written += 2 * laneBytes) {
        const __m256i pixels = _mm256_shuffle_epi8(
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + read + inStep),
                                reinterpret_cast<const __m128i*>(in + read)),
            shuffle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm256_castsi256_si128(pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + laneBytes),
                         _mm256_extracti128_si256(pixels, 1));
    }
    for (; written < outBytes;
         written += kBytesPerPixel, read += static_cast<std::size_t>(stride)) {
        for (int b = 0; b < kBytesPerPixel; ++b) {
            out[written + static_cast<std::size_t>(b)] = in[read + static_cast<std::size_t>(b)];
        }
    }
}

} // namespace qm::motion

#endif
