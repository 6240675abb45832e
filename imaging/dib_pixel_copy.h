#pragma once

#include "platform/win_types.h"

#include <cstring>

// Copies pixel x of a source row to pixel c of a destination row. 1- and 4-bit pixels change only
// their own bit or nibble of the destination byte (most significant first, as in DIBs).
template <int Depth> inline void CopyDibPixel(const BYTE* srcRow, int x, BYTE* dstRow, int c) {
    if constexpr (Depth == 1) {
        int bit = (srcRow[x >> 3] >> (7 - (x & 7))) & 1;
        BYTE mask = static_cast<BYTE>(0x80 >> (c & 7));
        BYTE& out = dstRow[c >> 3];
        out = static_cast<BYTE>(bit ? (out | mask) : (out & ~mask));
    } else if constexpr (Depth == 4) {
        BYTE in = srcRow[x >> 1];
        int nibble = (x & 1) ? (in & 0x0F) : (in >> 4);
        BYTE& out = dstRow[c >> 1];
        out = static_cast<BYTE>((c & 1) ? ((out & 0xF0) | nibble) : ((out & 0x0F) | (nibble << 4)));
    } else {
        constexpr int kBytes = Depth / 8;
        std::memcpy(dstRow + static_cast<size_t>(c) * kBytes,
                    srcRow + static_cast<size_t>(x) * kBytes, kBytes);
    }
}

// Calls body.template operator()<Depth>() for a supported depth; false for any other depth.
template <typename Body> bool WithDibDepth(int depth, Body&& body) {
    switch (depth) {
    case 1:
        body.template operator()<1>();
        return true;
    case 4:
        body.template operator()<4>();
        return true;
    case 8:
        body.template operator()<8>();
        return true;
    case 16:
        body.template operator()<16>();
        return true;
    case 24:
        body.template operator()<24>();
        return true;
    case 32:
        body.template operator()<32>();
        return true;
    default:
        return false;
    }
}
