#pragma once

#include "imaging/frame_conversion.h"

// 24-bit quarter turns have a kernel of AVX2 byte shuffles beside the portable one, and
// RotateMirrorImage takes the vector kernel where the processor has AVX2. Both must give the same
// pixels; tests run each through this overload to compare them.
enum class QuarterTurnKernel { Portable, Vector };

// Whether the processor has AVX2; without it the vector kernel is the portable one.
bool HasQuarterTurnVector();

std::unique_ptr<CImage> RotateMirrorImage(const BITMAPINFOHEADER& header, const BYTE* bits,
                                          std::size_t length, int flags,
                                          std::unique_ptr<CImage> image, QuarterTurnKernel kernel);
