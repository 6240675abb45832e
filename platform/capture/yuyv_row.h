#pragma once

// YUYV lines into 24-bit DIB lines (blue, green, red) in one pass with AVX-512 (with its byte
// permutes): the same BT.601 studio-range arithmetic as libyuv's YUY2ToARGB, byte for byte,
// without its 32-bit line in between and at a third of its instructions per pixel.

#include "platform/win_types.h"

namespace qm::capture {

// Whether the processor has what YuyvRowToBgr needs (AVX-512 BW and VBMI).
bool HasYuyvRowVector();

// Converts width pixels of a YUYV line ((width + 1) / 2 pixel pairs) into width × 3 bytes.
// Callable only where HasYuyvRowVector.
void YuyvRowToBgr(const BYTE* yuyv, BYTE* bgr, int width);

// One pixel of the same arithmetic: the end of a line, and the rule the tests check.
void YuyvPixelToBgr(BYTE y, BYTE u, BYTE v, BYTE* bgr);

} // namespace qm::capture
