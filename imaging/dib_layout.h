#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Sizes of a packed DIB (40-byte header, colour table, rows bottom-up padded to 4 bytes). Every
// size is computed in 64 bits and checked, so absurd dimensions fail instead of wrapping around.

// No picture of the programs comes near this; a header asking for more is damaged or hostile.
constexpr std::uint64_t kMaxDibImageBytes = std::uint64_t{1} << 30;
constexpr std::size_t kDibHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr int kMaxColorEntries = 256;

// The most pixels a picture read from a file may have: three times an 8K frame. A small file
// whose header claims more would cost its pixels' memory and seconds of decoding before it
// fails; it is refused before anything is allocated. Pictures made in memory have no such limit.
constexpr std::uint64_t kMaxLoadedPixels = 100'000'000;

// A positive size of at most kMaxLoadedPixels pixels.
bool IsLoadableSize(std::int64_t width, std::int64_t height);

struct DibGeometry {
    std::size_t stride;
    std::size_t imageSize;
};

bool IsSupportedDepth(int depth);

// Bytes per row and per image for a positive size and a supported depth; nothing otherwise.
std::optional<DibGeometry> ComputeDibGeometry(std::int64_t width, std::int64_t height, int depth);

// Colours used, or 2 to the power of the depth when that is 0 and the depth is at most 8.
std::size_t DibColorEntries(const BITMAPINFOHEADER& header);

// Where the bits begin: after the header and its colour table. The DIBs of images are always
// uncompressed; readers turn bit-field and run-length files into plain rows.
std::size_t DibBitsOffset(const BITMAPINFOHEADER& header);
