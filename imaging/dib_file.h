#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// A packed DIB in one block: 40-byte header, colour table, rows bottom-up.
struct PackedDib {
    std::unique_ptr<BYTE[]> data;
    std::size_t size = 0;

    explicit operator bool() const { return data != nullptr; }
};

// Reads a bitmap file, or a bare DIB without the 14-byte file header (as resources hold them),
// into a new packed DIB. Core, 40-byte and extended (52, 56, 108, 124) headers are accepted;
// top-down files are turned bottom-up, run-length encoded ones expanded and bit-field pixels
// brought to the plain layouts of their depth (16-bit 5-5-5, 32-bit B, G, R, A), so every DIB
// read has an uncompressed 40-byte header and a colour table in colour form. A damaged, truncated
// or lying file gives nothing.
PackedDib ReadDibFile(const std::string& name);
// The same from a stream read from its start (a picture in memory), which stays open.
PackedDib ReadDibStream(std::FILE* stream);

// Writes the 14-byte file header and the whole DIB; TRUE when every byte reached the file. The
// file appears only when complete; unless it is temporary it is on the disk when TRUE comes back.
BOOL WriteDibFile(const std::string& name, const BITMAPINFOHEADER* dib, BOOL temporary);
