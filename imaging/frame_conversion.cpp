#include "imaging/frame_conversion.h"

#include "imaging/dib_layout.h"
#include "imaging/dib_pixel_copy.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct FrameShape {
    int width;
    int height;
    std::size_t stride;
    // Whole source rows that lie inside the given length.
    int availableRows;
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

template <int Depth>
void ConvertPixels(const BYTE* src, const FrameShape& frame, int flags, CImage& image) {
    const int rotation = flags & kFrameRotationMask;
    const bool mirrored = flags & kFrameMirrored;
    const bool interlace = flags & kFrameInterlaceFilter;
    const int w = frame.width;
    const int h = frame.height;
    const int resultWidth = image.GetWidth();
    const int resultHeight = image.GetHeight();
    const std::size_t resultStride = static_cast<std::size_t>(image.GetEffWidth());
    BYTE* dst = image.GetBits();

    for (int r = 0; r < resultHeight; ++r) {
        BYTE* dstRow = dst + static_cast<std::size_t>(r) * resultStride;
        if (rotation == 0 || rotation == 2) {
            int line = interlace ? r - r % 2 : r;
            int y = rotation == 0 ? line : h - 1 - line;
            if (y >= frame.availableRows) {
                continue;
            }
            const BYTE* srcRow = src + static_cast<std::size_t>(y) * frame.stride;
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
                if (y < frame.availableRows) {
                    CopyDibPixel<Depth>(src + static_cast<std::size_t>(y) * frame.stride, x, dstRow,
                                        c);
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

    FrameShape frame{w, h, geometry->stride,
                     static_cast<int>(std::min<std::size_t>(length / geometry->stride,
                                                            static_cast<std::size_t>(h)))};
    BYTE* dst = image->GetBits();
    if ((flags & (kFrameRotationMask | kFrameMirrored)) == 0) {
        if (!(flags & kFrameInterlaceFilter)) {
            std::memcpy(dst, bits, std::min<std::size_t>(length, image->GetImageSize()));
            return image;
        }
        for (int r = 0; r < resultHeight; ++r) {
            int y = r - r % 2;
            if (y < frame.availableRows) {
                std::memcpy(dst + static_cast<std::size_t>(r) * frame.stride,
                            bits + static_cast<std::size_t>(y) * frame.stride, frame.stride);
            }
        }
        return image;
    }
    WithDibDepth(depth, [&]<int Depth>() { ConvertPixels<Depth>(bits, frame, flags, *image); });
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
