/*
 * Computes and checks the sizes of packed DIBs with 64-bit arithmetic.
 */
#include "imaging/dib_layout.h"

bool IsSupportedDepth(int depth) {
    switch (depth) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

bool IsLoadableSize(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && static_cast<std::uint64_t>(width) <= kMaxLoadedPixels &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
               kMaxLoadedPixels;
}

std::optional<DibGeometry> ComputeDibGeometry(std::int64_t width, std::int64_t height, int depth) {
    // Capping each dimension at kMaxDibImageBytes first keeps width times depth, and stride times
    // height, within 64 bits.
    if (width <= 0 || height <= 0 || !IsSupportedDepth(depth) ||
        static_cast<std::uint64_t>(width) > kMaxDibImageBytes ||
        static_cast<std::uint64_t>(height) > kMaxDibImageBytes) {
        return std::nullopt;
    }
    // Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, rounded up to 96, so
    // 12 bytes; width 10 at 1 bit takes 4.
    std::uint64_t stride = ((static_cast<std::uint64_t>(width) * depth + 31) / 32) * 4;
    std::uint64_t imageSize = stride * static_cast<std::uint64_t>(height);
    if (imageSize > kMaxDibImageBytes) {
        return std::nullopt;
    }
    return DibGeometry{static_cast<std::size_t>(stride), static_cast<std::size_t>(imageSize)};
}

std::size_t DibColorEntries(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed != 0) {
        return header.biClrUsed;
    }
    // With biClrUsed 0, a depth up to 8 gets a full table (1 bit gives 2, 8 bits 256) and a higher
    // depth none.
    return header.biBitCount <= 8 ? std::size_t{1} << header.biBitCount : 0;
}

std::size_t DibBitsOffset(const BITMAPINFOHEADER& header) {
    return kDibHeaderSize + DibColorEntries(header) * sizeof(RGBQUAD);
}
