#include "imaging/frame_conversion.h"

#include "imaging/dib_layout.h"
#include "imaging/dib_pixel_copy.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Quarter turns of whole-byte pixels, the case of a camera mounted on its side. The result is
// made in tiles, so that the source rows a tile reads stay in the cache, and the columns whose
// source rows are missing are left out before the loops.
template <int Bytes> void QuarterTurnPixels(const Conversion& job) {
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
    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(stride);
    const bool rowsPadded = stride > static_cast<std::size_t>(w) * Bytes;

    constexpr int kTileRows = 128;
    constexpr int kTileColumns = 64;
    for (int rowStart = 0; rowStart < resultHeight; rowStart += kTileRows) {
        const int rowEnd = std::min(resultHeight, rowStart + kTileRows);
        for (int columnStart = firstColumn; columnStart < endColumn; columnStart += kTileColumns) {
            const int columns = std::min(endColumn - columnStart, kTileColumns);
            for (int r = rowStart; r < rowEnd; ++r) {
                int x = rotation == 1 ? w - 1 - r : r;
                x = mirrored ? w - 1 - x : x;
                BYTE* out = dst + static_cast<std::size_t>(r) * resultStride +
                            static_cast<std::size_t>(columnStart) * Bytes;
                const std::size_t pixel = static_cast<std::size_t>(x) * Bytes;
                if (!interlace) {
                    CopyColumn<Bytes>(sourceRow(columnStart) + pixel,
                                      rotation == 1 ? rowStep : -rowStep, out, columns,
                                      x < w - 1 || rowsPadded);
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

std::unique_ptr<CImage> RotateMirrorImage(const BITMAPINFOHEADER& header, const BYTE* bits,
                                          std::size_t length, int flags,
                                          std::unique_ptr<CImage> image) {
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
                QuarterTurnPixels<Depth / 8>(job);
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
