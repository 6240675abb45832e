#include "engine/motion_row_vector.h"

#ifdef __x86_64__

#include "engine/motion_detector.h"

#include <algorithm>
#include <cstdint>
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

namespace {

// The level's loop again with AVX-512 (BW): steps of three 64-byte vectors, 64 pixels, split
// into 16-bit lanes by the byte unpacking as above, within each 128-bit quarter.
constexpr int kWideStepBytes = 192;

bool HasWideLevel() {
    static const bool wide = __builtin_cpu_supports("avx512bw");
    return wide;
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline void
LoadWideChanges(const BYTE* current, const BYTE* previous, __m512i& low, __m512i& high) {
    const __m512i now = _mm512_loadu_si512(current);
    const __m512i before = _mm512_loadu_si512(previous);
    const __m512i plusMinus = _mm512_set1_epi16(static_cast<short>(0xFF01));
    low = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(now, before), plusMinus);
    high = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(now, before), plusMinus);
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i
WeighWideLanes(__m512i value, __m512i weight) {
    const __m512i scaledWeight = _mm512_mullo_epi16(weight, _mm512_set1_epi16(257));
    const __m512i quotient = _mm512_mulhi_epu16(value, scaledWeight);
    const __m512i remainder = _mm512_sub_epi16(
        _mm512_mullo_epi16(value, weight), _mm512_mullo_epi16(quotient, _mm512_set1_epi16(255)));
    const __mmask32 roundUp = _mm512_cmpgt_epi16_mask(remainder, _mm512_set1_epi16(254));
    const __m512i rounded =
        _mm512_mask_add_epi16(quotient, roundUp, quotient, _mm512_set1_epi16(1));
    return _mm512_and_si512(rounded, _mm512_set1_epi16(0xFF));
}

template <bool Masked>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i
AddWideLevelTerms(__m512i lanes, const BYTE* current, const BYTE* previous, const BYTE* weights,
                  __m512i lowMean, __m512i highMean) {
    __m512i low, high;
    LoadWideChanges(current, previous, low, high);
    low = _mm512_abs_epi16(_mm512_sub_epi16(low, lowMean));
    high = _mm512_abs_epi16(_mm512_sub_epi16(high, highMean));
    if constexpr (Masked) {
        const __m512i bytes = _mm512_loadu_si512(weights);
        low = WeighWideLanes(low, _mm512_unpacklo_epi8(bytes, _mm512_setzero_si512()));
        high = WeighWideLanes(high, _mm512_unpackhi_epi8(bytes, _mm512_setzero_si512()));
    }
    return _mm512_add_epi16(lanes, _mm512_add_epi16(low, high));
}

// The channel of each lane, for each vector of a step and each half of its unpacking: lane l of
// a half holds byte 16 × (l / 8) + 8 × half + l % 8 of its vector.
struct WideLaneChannels {
    WideLaneChannels() {
        for (int vector = 0; vector < 3; ++vector) {
            for (int half = 0; half < 2; ++half) {
                for (int lane = 0; lane < 32; ++lane) {
                    const int byte = 64 * vector + 16 * (lane / 8) + 8 * half + lane % 8;
                    of[vector][half][lane] = static_cast<short>(byte % kBytesPerPixel);
                }
            }
        }
    }
    alignas(64) short of[3][2][32] = {};
};

// The level of the whole wide steps of rows rows, stride apart, row r with means[r]; done
// receives the bytes of a row they cover. One total serves all rows: a 32-bit lane adds at most
// 12 × 510 per wide step.
template <bool Masked>
__attribute__((target("avx512f,avx512bw"))) DWORD
LevelOfWideSteps(const BYTE* current, const BYTE* previous, const BYTE* mask, std::size_t stride,
                 int rows, int bytes, const std::array<short, 3>* means, int& done) {
    static const WideLaneChannels channels;
    __m512i lowChannels[3], highChannels[3];
    for (int vector = 0; vector < 3; ++vector) {
        lowChannels[vector] = _mm512_load_si512(channels.of[vector][0]);
        highChannels[vector] = _mm512_load_si512(channels.of[vector][1]);
    }
    const int wholeSteps = bytes / kWideStepBytes * kWideStepBytes;
    done = wholeSteps;
    __m512i total = _mm512_setzero_si512();
    for (int row = 0; row < rows; ++row, current += stride, previous += stride) {
        const __m512i rowMeans = _mm512_maskz_loadu_epi16(0x7, means[row].data());
        __m512i lowMean[3], highMean[3];
        for (int vector = 0; vector < 3; ++vector) {
            lowMean[vector] = _mm512_permutexvar_epi16(lowChannels[vector], rowMeans);
            highMean[vector] = _mm512_permutexvar_epi16(highChannels[vector], rowMeans);
        }
        const BYTE* weights = Masked ? mask + static_cast<std::size_t>(row) * stride : nullptr;
        int i = 0;
        while (i < wholeSteps) {
            __m512i lanes = _mm512_setzero_si512();
            for (int step = 0; step < kLevelStepsPerLaneSum && i < wholeSteps;
                 ++step, i += kWideStepBytes) {
                for (int vector = 0; vector < 3; ++vector) {
                    const int at = i + 64 * vector;
                    lanes = AddWideLevelTerms<Masked>(lanes, current + at, previous + at,
                                                      Masked ? weights + at : nullptr,
                                                      lowMean[vector], highMean[vector]);
                }
            }
            total = _mm512_add_epi32(total, _mm512_madd_epi16(lanes, _mm512_set1_epi16(1)));
        }
    }
    alignas(64) int values[16];
    _mm512_store_si512(values, total);
    DWORD level = 0;
    for (int value : values) {
        level += static_cast<DWORD>(value);
    }
    return level;
}

} // namespace

__attribute__((target("avx2"))) DWORD CompensatedLevels(const BYTE* current, const BYTE* previous,
                                                        const BYTE* mask, std::size_t stride,
                                                        int rows, int bytes,
                                                        const std::array<short, 3>* means) {
    DWORD level = 0;
    int done = 0;
    if (HasWideLevel()) {
        level =
            mask ? LevelOfWideSteps<true>(current, previous, mask, stride, rows, bytes, means, done)
                 : LevelOfWideSteps<false>(current, previous, mask, stride, rows, bytes, means,
                                           done);
    }
    if (done == bytes) {
        return level;
    }
    // The wide steps end on a whole pixel; the rest of each row goes as before.
    for (int row = 0; row < rows; ++row) {
        const std::size_t at =
            static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(done);
        level += mask ? LevelOfSteps<true>(current + at, previous + at, mask + at, bytes - done,
                                           means[row])
                      : LevelOfSteps<false>(current + at, previous + at, nullptr, bytes - done,
                                            means[row]);
    }
    return level;
}

namespace {

bool HasPixelPermutes() {
    static const bool permutes =
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return permutes;
}

} // namespace

bool CanSamplePixels(int step) {
    // A 16-byte load holds two pixels or more of the step. Every pixel (step 1) is a plain copy,
    // unless the permutes add the row up on the way.
    return step >= (HasPixelPermutes() ? 1 : 2) && kBytesPerPixel * step + kBytesPerPixel <= 16;
}

namespace {

__attribute__((target("avx2"))) void SampleByShuffles(const BYTE* in, std::size_t inBytes, int step,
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

constexpr int kPermuteLoadBytes = 128;
constexpr int kMostPerBlock = 21; // 63 bytes, within one 64-byte store
constexpr int kMostPermuteStep = 8;

int PixelsPerBlock(int step) {
    return std::min(kMostPerBlock,
                    (kPermuteLoadBytes - kBytesPerPixel) / (kBytesPerPixel * step) + 1);
}

// Per step: where each byte of a block comes from.
struct PermuteTables {
    PermuteTables() {
        for (int step = 1; step <= kMostPermuteStep; ++step) {
            for (int b = 0; b < PixelsPerBlock(step) * kBytesPerPixel; ++b) {
                pick[step][b] = static_cast<unsigned char>(
                    b / kBytesPerPixel * kBytesPerPixel * step + b % kBytesPerPixel);
            }
        }
    }
    alignas(64) unsigned char pick[kMostPermuteStep + 1][64] = {};
};

// The sum of eight 64-bit lanes, added up through memory: GCC 12's own reduction, and the
// shuffles it would take, warn of an undefined value in its header.
__attribute__((target("avx512f"), always_inline)) inline int Total(__m512i lanes) {
    alignas(64) long long values[8];
    _mm512_store_si512(values, lanes);
    long long sum = 0;
    for (long long value : values) {
        sum += value;
    }
    return static_cast<int>(sum);
}

// Bits below count (0 to 64).
__attribute__((always_inline)) inline std::uint64_t LowBits(std::size_t count) {
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The pixels of a row in blocks: each block's pixels are picked from the 128 bytes of two 64-byte
// loads by one byte permute and stored whole where the row has room for 64 bytes (the next block
// writes over what lies past its pixels), else with a mask of their bytes, so nothing is written
// past the row: a masked store costs several times as much on some processors (AMD's). The last
// block's loads are masked to the bytes the row has. The bytes are added up per
// channel on the way (a block starts with a blue byte).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
SampleByPermutes(const BYTE* in, std::size_t inBytes, int step, BYTE* out, int width,
                 std::array<int, 3>& sums) {
    static const PermuteTables tables;
    const int stride = kBytesPerPixel * step;
    const int perBlock = PixelsPerBlock(step);
    const __m512i picks = _mm512_load_si512(tables.pick[step]);
    const auto inStep = static_cast<std::size_t>(perBlock * stride);
    const __m512i zero = _mm512_setzero_si512();
    __m512i all = zero;
    __m512i blue = zero;
    __m512i green = zero;
    std::size_t read = 0;
    for (int done = 0; done < width; done += perBlock, read += inStep) {
        __m512i low, high;
        if (read + kPermuteLoadBytes <= inBytes) {
            low = _mm512_loadu_si512(in + read);
            high = _mm512_loadu_si512(in + read + 64);
        } else {
            const std::size_t left = inBytes - read;
            low = _mm512_maskz_loadu_epi8(LowBits(left), in + read);
            high = _mm512_maskz_loadu_epi8(LowBits(left > 64 ? left - 64 : 0), in + read + 64);
        }
        const int pixels = std::min(perBlock, width - done);
        const __mmask64 kept = LowBits(static_cast<std::size_t>(pixels * kBytesPerPixel));
        const __m512i picked = _mm512_permutex2var_epi8(low, picks, high);
        if (done * kBytesPerPixel + 64 <= width * kBytesPerPixel) {
            _mm512_storeu_si512(out + done * kBytesPerPixel, picked);
        } else {
            _mm512_mask_storeu_epi8(out + done * kBytesPerPixel, kept, picked);
        }
        all = _mm512_add_epi64(all, _mm512_sad_epu8(_mm512_maskz_mov_epi8(kept, picked), zero));
        blue = _mm512_add_epi64(
            blue, _mm512_sad_epu8(_mm512_maskz_mov_epi8(kept & 0x9249249249249249, picked), zero));
        green = _mm512_add_epi64(
            green, _mm512_sad_epu8(_mm512_maskz_mov_epi8(kept & 0x2492492492492492, picked), zero));
    }
    sums[0] = Total(blue);
    sums[1] = Total(green);
    sums[2] = Total(all) - sums[0] - sums[1];
}

} // namespace

bool SamplePixels(const BYTE* in, std::size_t inBytes, int step, BYTE* out, int width,
                  std::array<int, 3>& sums) {
    if (!HasPixelPermutes() || step > kMostPermuteStep) {
        SampleByShuffles(in, inBytes, step, out, width);
        return false;
    }
    SampleByPermutes(in, inBytes, step, out, width, sums);
    return true;
}

} // namespace qm::motion

#endif
