#pragma once

#include "platform/win_types.h"

#include <span>
#include <vector>

class CImage;

namespace qm {

// Our stand-ins for the installable video compressors. Every frame is a key frame, and every
// codec takes pictures of any depth, so a stream's format follows from its size alone.
struct AviCodec {
    DWORD handler;      // the compressor code stored in "AVI_Compression" and the stream header
    UINT descriptionId; // string-table id of the name shown to the user
    BOOL hasQuality;    // whether the quality setting changes the result
    // The stream format: a BITMAPINFOHEADER of the coded frames.
    std::vector<BYTE> (*makeFormat)(int width, int height);
    // One frame's sample; quality 1 to 100 where the codec has one.
    BOOL (*encode)(const CImage& image, int quality, std::vector<BYTE>& sample);
};

std::span<const AviCodec> AviCodecs();

// The codec for a compressor code, or null.
const AviCodec* FindAviCodec(DWORD handler);

} // namespace qm
