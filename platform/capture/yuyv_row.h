#pragma once

// YUYV lines into 24-bit DIB lines (blue, green, red) in one pass with AVX-512 (with its byte
// permutes): the same BT.601 studio-range arithmetic as libyuv's YUY2ToARGB, byte for byte,
// without its 32-bit line in between and at a third of its instructions per pixel.

#include "platform/win_types.h"

#include <array>

namespace qm::capture {

// Whether the processor has what YuyvRowToBgr needs (AVX-512 BW and VBMI).
bool HasYuyvRowVector();

// Converts width pixels of a YUYV line ((width + 1) / 2 pixel pairs) into width × 3 bytes.
// Callable only where HasYuyvRowVector.
void YuyvRowToBgr(const BYTE* yuyv, BYTE* bgr, int width);

// The widest step YuyvRowToBgrSampled picks pixels at.
constexpr int kMostYuyvSampleStep = 8;

// YuyvRowToBgr that also copies every step-th pixel of the line (pixels 0, step, 2 × step, ...),
// sampledWidth of them, into sampled (sampledWidth × 3 bytes, nothing written past them), taken
// from the registers that hold them before they are stored, and returns the sums of their blue,
// green and red bytes. Steps 1 to kMostYuyvSampleStep, (sampledWidth - 1) × step < width.
// Callable only where HasYuyvRowVector.
std::array<int, 3> YuyvRowToBgrSampled(const BYTE* yuyv, BYTE* bgr, int width, int step,
                                       BYTE* sampled, int sampledWidth);

// One pixel of the same arithmetic: the end of a line, and the rule the tests check.
void YuyvPixelToBgr(BYTE y, BYTE u, BYTE v, BYTE* bgr);

} // namespace qm::capture
