#pragma once

#include "platform/win_types.h"

#include <cstddef>

// The 14-byte header in front of the DIB in a ".bmp" file. Its 32-bit fields sit at odd 16-bit
// offsets, so it is read and written field by field, little-endian, never as a packed struct.
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};

namespace qm {

constexpr std::size_t kBitmapFileHeaderSize = 14;
// "BM" as the two bytes 0x42 0x4D, read as a little-endian word.
constexpr WORD kBitmapFileType = 0x4D42;

void WriteBitmapFileHeader(const BITMAPFILEHEADER& header, BYTE (&bytes)[kBitmapFileHeaderSize]);
BITMAPFILEHEADER ReadBitmapFileHeader(const BYTE (&bytes)[kBitmapFileHeaderSize]);

} // namespace qm
