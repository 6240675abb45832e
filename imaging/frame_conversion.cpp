#include "imaging/frame_conversion.h"

#include "imaging/dib_layout.h"
#include "imaging/dib_pixel_copy.h"
#include "imaging/frame_conversion_kernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// A frame and the image it becomes.
struct Conversion {
    const BYTE* src;
    int w;
    int h;
    std::size_t stride;
    // Whole source rows that lie inside the given length.
    int availableRows;
    int rotation;
    bool mirrored;
    bool interlace;
    BYTE* dst;
    int resultWidth;
    int resultHeight;
    std::size_t resultStride;
};

// An image for the converted frame: the header's colour table, the result's size.
std::unique_ptr<CImage> MakeFrameImage(const BITMAPINFOHEADER& header, int width, int height) {
    std::array<BYTE, kDibHeaderSize + kMaxColorEntries * sizeof(RGBQUAD)> block{};
    BITMAPINFOHEADER resized = header;
    resized.biWidth = width;
    resized.biHeight = height;
    std::memcpy(block.data(), &resized, kDibHeaderSize);
    if (header.biBitCount <= 8) {
        std::size_t entries = DibColorEntries(header);
        if (entries > kMaxColorEntries) {
            return nullptr;
        }
        std::memcpy(block.data() + kDibHeaderSize, &header + 1, entries * sizeof(RGBQUAD));
    }
    auto image = std::make_unique<CImage>(reinterpret_cast<const BITMAPINFOHEADER*>(block.data()));
    return image->IsValid() ? std::move(image) : nullptr;
}

template <int Depth> void ConvertPixels(const Conversion& job) {
    const auto [src, w, h, stride, availableRows, rotation, mirrored, interlace, dst, resultWidth,
                resultHeight, resultStride] = job;

    for (int r = 0; r < resultHeight; ++r) {
        BYTE* dstRow = dst + static_cast<std::size_t>(r) * resultStride;
        if (rotation == 0 || rotation == 2) {
            int line = interlace ? r - r % 2 : r;
            int y = rotation == 0 ? line : h - 1 - line;
            if (y >= availableRows) {
                continue;
            }
            const BYTE* srcRow = src + static_cast<std::size_t>(y) * stride;
            bool reversed = (rotation == 2) != mirrored;
            for (int c = 0; c < resultWidth; ++c) {
                CopyDibPixel<Depth>(srcRow, reversed ? w - 1 - c : c, dstRow, c);
            }
        } else {
            int x = rotation == 1 ? w - 1 - r : r;
            if (mirrored) {
                x = w - 1 - x;
            }
            for (int c = 0; c < resultWidth; ++c) {
                int line = interlace ? c - c % 2 : c;
                int y = rotation == 1 ? line : h - 1 - line;
                if (y < availableRows) {
                    CopyDibPixel<Depth>(src + static_cast<std::size_t>(y) * stride, x, dstRow, c);
                }
            }
        }
    }
}

// Copies count pixels that lie one source row apart (rowStep bytes) into consecutive pixels of a
// result row. 24-bit pixels go four at a time through registers: one 4-byte load per pixel and
// three stores per four pixels, which is what makes a quarter turn affordable per frame. A 4-byte
// load takes one byte beyond the pixel, so the caller allows it only where that byte exists.
template <int Bytes>
void CopyColumn(const BYTE* in, std::ptrdiff_t rowStep, BYTE* out, int count, bool wideLoads) {
    int done = 0;
    if constexpr (Bytes == 3) {
        if (wideLoads) {
            auto load = [](const BYTE* pixel) {
                std::uint32_t value;
                std::memcpy(&value, pixel, sizeof value);
                return static_cast<std::uint64_t>(value & 0xFFFFFF);
            };
            for (; done + 4 <= count; done += 4, in += 4 * rowStep, out += 12) {
                std::uint64_t p0 = load(in), p1 = load(in + rowStep);
                std::uint64_t p2 = load(in + 2 * rowStep), p3 = load(in + 3 * rowStep);
                std::uint64_t low = p0 | (p1 << 24) | (p2 << 48);
                std::uint32_t high = static_cast<std::uint32_t>((p2 >> 16) | (p3 << 8));
                std::memcpy(out, &low, sizeof low);
                std::memcpy(out + 8, &high, sizeof high);
            }
        }
    }
    for (; done < count; ++done, in += rowStep, out += Bytes) {
        std::memcpy(out, in, Bytes);
    }
}

#ifdef __x86_64__
// 4 pixels of a source row in the low 128-bit lane and 4 of another in the high one, each pixel
// widened to a 32-bit lane. The load reads 4 bytes beyond each 4 pixels.
__attribute__((target("avx2"), always_inline)) inline __m256i LoadWidened(const BYTE* low,
                                                                          const BYTE* high) {
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                           1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high),
                                                   reinterpret_cast<const __m128i*>(low)),
                               widen);
}

// Stores 8 pixels held in 32-bit lanes as 24 bytes; unless exact, as 32 bytes whose last 8 the
// next block writes again.
template <bool Exact>
__attribute__((target("avx2"), always_inline)) inline void StoreNarrowed(BYTE* out,
                                                                         __m256i pixels) {
    const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i row = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, narrow),
                                                    _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    if constexpr (Exact) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(row));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(row, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), row);
    }
}

// Turns two 4 × 4 blocks at once, one in each 128-bit lane: 4 pixels side by side in each of 8
// source rows come back as 24 bytes in each of 4 result rows, by the usual transpose of 32-bit
// lanes.
template <bool Exact>
__attribute__((target("avx2"), always_inline)) inline void
TurnBlocks(const BYTE* in, std::ptrdiff_t rowStep, BYTE* const outs[4], std::size_t at) {
    const __m256i rows0 = LoadWidened(in, in + 4 * rowStep);
    const __m256i rows1 = LoadWidened(in + rowStep, in + 5 * rowStep);
    const __m256i rows2 = LoadWidened(in + 2 * rowStep, in + 6 * rowStep);
    const __m256i rows3 = LoadWidened(in + 3 * rowStep, in + 7 * rowStep);
    const __m256i low01 = _mm256_unpacklo_epi32(rows0, rows1);
    const __m256i low23 = _mm256_unpacklo_epi32(rows2, rows3);
    const __m256i high01 = _mm256_unpackhi_epi32(rows0, rows1);
    const __m256i high23 = _mm256_unpackhi_epi32(rows2, rows3);
    StoreNarrowed<Exact>(outs[0] + at, _mm256_unpacklo_epi64(low01, low23));
    StoreNarrowed<Exact>(outs[1] + at, _mm256_unpackhi_epi64(low01, low23));
    StoreNarrowed<Exact>(outs[2] + at, _mm256_unpacklo_epi64(high01, high23));
    StoreNarrowed<Exact>(outs[3] + at, _mm256_unpackhi_epi64(high01, high23));
}

// Copies count pixels from each of 4 source columns side by side (the leftmost at in, the source
// rows rowStep bytes apart) into 4 result rows: outs[i] takes the column i pixels to the right.
// Byte shuffles turn 8 × 4 blocks at a time, with far fewer loads and stores than one pixel at a
// time. Each load reads 4 bytes beyond the block, so the caller allows this only where the source
// row holds them.
__attribute__((target("avx2"))) void CopyColumnsVector(const BYTE* in, std::ptrdiff_t rowStep,
                                                       BYTE* const outs[4], int count) {
    int done = 0;
    for (; done + 16 <= count; done += 8, in += 8 * rowStep) {
        TurnBlocks<false>(in, rowStep, outs, static_cast<std::size_t>(done) * 3);
    }
    for (; done + 8 <= count; done += 8, in += 8 * rowStep) {
        TurnBlocks<true>(in, rowStep, outs, static_cast<std::size_t>(done) * 3);
    }
    for (; done < count; ++done, in += rowStep) {
        for (int i = 0; i < 4; ++i) {
            std::memcpy(outs[i] + 3 * done, in + 3 * i, 3);
        }
    }
}
#endif

// Quarter turns of whole-byte pixels, the case of a camera mounted on its side. The result is
// made in tiles, so that the source rows a tile reads stay in the cache, and the columns whose
// source rows are missing are left out before the loops. With vector shuffles, 24-bit result rows
// go four at a time through CopyColumnsVector.
template <int Bytes> void QuarterTurnPixels(const Conversion& job, bool vector) {
    const auto [src, w, h, stride, available, rotation, mirrored, interlace, dst, resultWidth,
                resultHeight, resultStride] = job;

    // The source row of result column c is its line (c, or the even column before it) for
    // rotation 1 and h − 1 − line for rotation 3; lines only grow with c.
    int firstColumn = 0;
    int endColumn = resultWidth;
    if (rotation == 1) {
        endColumn = std::min(resultWidth, interlace ? (available + 1) & ~1 : available);
    } else {
        int firstLine = h - available;
        firstColumn = std::max(0, interlace ? (firstLine + 1) & ~1 : firstLine);
    }
    auto sourceRow = [&](int c) {
        int line = interlace ? c & ~1 : c;
        return src + static_cast<std::size_t>(rotation == 1 ? line : h - 1 - line) * stride;
    };
    auto sourceX = [&](int r) {
        int x = rotation == 1 ? w - 1 - r : r;
        return mirrored ? w - 1 - x : x;
    };
    const std::ptrdiff_t rowStep =
        rotation == 1 ? static_cast<std::ptrdiff_t>(stride) : -static_cast<std::ptrdiff_t>(stride);
    const bool rowsPadded = stride > static_cast<std::size_t>(w) * Bytes;
    vector = vector && Bytes == 3 && !interlace;

    // Tile sizes in result rows and columns, the fastest measured for each kernel: the vector
    // kernel spends less time per pixel, so that longer runs of columns pay off.
    const int tileRows = vector ? 16 : 128;
    const int tileColumns = vector ? 256 : 64;
    for (int rowStart = 0; rowStart < resultHeight; rowStart += tileRows) {
        const int rowEnd = std::min(resultHeight, rowStart + tileRows);
        for (int columnStart = firstColumn; columnStart < endColumn; columnStart += tileColumns) {
            const int columns = std::min(endColumn - columnStart, tileColumns);
            const BYTE* in = sourceRow(columnStart);
            auto resultRow = [&](int r) {
                return dst + static_cast<std::size_t>(r) * resultStride +
                       static_cast<std::size_t>(columnStart) * Bytes;
            };
            int r = rowStart;
#ifdef __x86_64__
            for (; vector && r + 4 <= rowEnd; r += 4) {
                const int first = std::min(sourceX(r), sourceX(r + 3));
                if (static_cast<std::size_t>(first) * 3 + 16 > stride) {
                    break;
                }
                const bool leftward = sourceX(r) > first;
                BYTE* const outs[4] = {
                    resultRow(leftward ? r + 3 : r), resultRow(leftward ? r + 2 : r + 1),
                    resultRow(leftward ? r + 1 : r + 2), resultRow(leftward ? r : r + 3)};
                CopyColumnsVector(in + static_cast<std::size_t>(first) * 3, rowStep, outs, columns);
            }
#endif
            for (; r < rowEnd; ++r) {
                const int x = sourceX(r);
                BYTE* out = resultRow(r);
                const std::size_t pixel = static_cast<std::size_t>(x) * Bytes;
                if (!interlace) {
                    CopyColumn<Bytes>(in + pixel, rowStep, out, columns, x < w - 1 || rowsPadded);
                    continue;
                }
                for (int c = columnStart; c < columnStart + columns; ++c, out += Bytes) {
                    std::memcpy(out, sourceRow(c) + pixel, Bytes);
                }
            }
        }
    }
}

} // namespace

bool HasQuarterTurnVector() {
#ifdef __x86_64__
    static const bool vector = __builtin_cpu_supports("avx2");
    return vector;
#else
    return false;
#endif
}

std::unique_ptr<CImage> RotateMirrorImage(const BITMAPINFOHEADER& header, const BYTE* bits,
                                          std::size_t length, int flags,
                                          std::unique_ptr<CImage> image) {
    return RotateMirrorImage(header, bits, length, flags, std::move(image),
                             QuarterTurnKernel::Vector);
}

std::unique_ptr<CImage> RotateMirrorImage(const BITMAPINFOHEADER& header, const BYTE* bits,
                                          std::size_t length, int flags,
                                          std::unique_ptr<CImage> image, QuarterTurnKernel kernel) {
    const int w = header.biWidth;
    const int h = header.biHeight;
    const int depth = header.biBitCount;
    auto geometry = ComputeDibGeometry(w, h, depth);
    if (!geometry || !bits) {
        return nullptr;
    }
    const bool quarterTurn = flags & 1;
    const int resultWidth = quarterTurn ? h : w;
    const int resultHeight = quarterTurn ? w : h;
    if (!image || image->GetWidth() != resultWidth || image->GetHeight() != resultHeight ||
        image->GetDepth() != depth) {
        image = MakeFrameImage(header, resultWidth, resultHeight);
        if (!image) {
            return nullptr;
        }
    }

    Conversion job{bits,
                   w,
                   h,
                   geometry->stride,
                   static_cast<int>(std::min<std::size_t>(length / geometry->stride,
                                                          static_cast<std::size_t>(h))),
                   flags & kFrameRotationMask,
                   (flags & kFrameMirrored) != 0,
                   (flags & kFrameInterlaceFilter) != 0,
                   image->GetBits(),
                   resultWidth,
                   resultHeight,
                   static_cast<std::size_t>(image->GetEffWidth())};
    if (job.rotation == 0 && !job.mirrored) {
        if (!job.interlace) {
            std::memcpy(job.dst, bits, std::min<std::size_t>(length, image->GetImageSize()));
            return image;
        }
        for (int r = 0; r < resultHeight; ++r) {
            int y = r - r % 2;
            if (y < job.availableRows) {
                std::memcpy(job.dst + static_cast<std::size_t>(r) * job.stride,
                            bits + static_cast<std::size_t>(y) * job.stride, job.stride);
            }
        }
        return image;
    }
    WithDibDepth(depth, [&]<int Depth>() {
        if constexpr (Depth >= 8) {
            if (quarterTurn) {
                QuarterTurnPixels<Depth / 8>(job, kernel == QuarterTurnKernel::Vector &&
                                                      HasQuarterTurnVector());
                return;
            }
        }
        ConvertPixels<Depth>(job);
    });
    return image;
}

std::unique_ptr<CImage> ResampleImage(std::unique_ptr<CImage> image, int width, int height) {
    if (!image || (image->GetWidth() == width && image->GetHeight() == height)) {
        return image;
    }
    auto scaled = std::make_unique<CImage>();
    if (!scaled->Create(width, height, 24, kColorTypeByDepth)) {
        return image;
    }
    const int sourceWidth = image->GetWidth();
    const int sourceHeight = image->GetHeight();
    const std::size_t sourceStride = static_cast<std::size_t>(image->GetEffWidth());
    const std::size_t stride = static_cast<std::size_t>(scaled->GetEffWidth());
    for (int y = 0; y < height; ++y) {
        int sourceY = static_cast<int>(static_cast<std::int64_t>(sourceHeight) * y / height);
        if (image->GetDepth() == 24) {
            // Same pixels as the per-pixel path below, without a virtual call per pixel.
            const BYTE* sourceRow =
                image->GetBits() + static_cast<std::size_t>(sourceY) * sourceStride;
            BYTE* row = scaled->GetBits() + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                int sourceX = static_cast<int>(static_cast<std::int64_t>(sourceWidth) * x / width);
                CopyDibPixel<24>(sourceRow, sourceX, row, x);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            int sourceX = static_cast<int>(static_cast<std::int64_t>(sourceWidth) * x / width);
            BYTE red = 0, green = 0, blue = 0;
            image->GetPixelRGB(sourceX, sourceY, red, green, blue);
            scaled->SetPixelRGB(x, y, red, green, blue);
        }
    }
    return scaled;
}
