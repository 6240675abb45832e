#pragma once

#include "platform/win_types.h"

#include <span>
#include <vector>

namespace qm {

// One picture as the AVI codecs take it: a bottom-up DIB (rows padded to `stride`) with, for
// depths up to 8, its colour table in colour form.
struct AviFrame {
    int width = 0;
    int height = 0;
    int depth = 0;
    int stride = 0;
    const BYTE* bits = nullptr;
    std::vector<RGBQUAD> colors;
};

// The row of `frame` that is `y` rows from the bottom as B,G,R triples.
void AviFrameRowToBgr(const AviFrame& frame, int y, BYTE* out);

// Our stand-ins for the installable video compressors. Every frame is a key frame.
struct AviCodec {
    DWORD handler;      // the compressor code stored in "AVI_Compression" and the stream header
    UINT descriptionId; // string-table id of the name shown to the user
    BOOL hasQuality;    // whether the quality setting changes the result
    // The stream format (BITMAPINFOHEADER and colour table) of frames like this one.
    std::vector<BYTE> (*makeFormat)(const AviFrame& frame);
    // One frame's sample; quality 1 to 100 where the codec has one.
    BOOL (*encode)(const AviFrame& frame, int quality, std::vector<BYTE>& sample);
};

std::span<const AviCodec> AviCodecs();

// The codec for a compressor code, or null.
const AviCodec* FindAviCodec(DWORD handler);

} // namespace qm
