#pragma once

// The row loops of the motion check written with AVX2 intrinsics: what the check does for every
// working row, a few hundred times per frame. The motion detector takes them where the
// processor has AVX2 and keeps its portable loops otherwise; both give the same numbers and
// bytes, which the tests compare. Where the processor has AVX-512 too, the sampling (with VBMI)
// and the level take its wider vectors inside these functions.

#include "platform/win_types.h"

#include <array>
#include <cstddef>

namespace qm::motion {

// Whether the processor has AVX2, so that the functions below may be called.
bool HasRowVector();

// The sums of current - previous over a row of bytes pixels of blue, green, red bytes (bytes a
// multiple of 3), one per channel.
std::array<int, 3> ChangeSums(const BYTE* current, const BYTE* previous, int bytes);

// The sum over rows rows of bytes bytes each, stride apart (in the mask too), of |current -
// previous - the row's mean of the byte's channel| (means[r] for row r), in 16-bit arithmetic,
// each term weighted by the mask byte (WeighByMask) when a mask is given. With AVX-512 BW the
// rows go 192 bytes a step.
DWORD CompensatedLevels(const BYTE* current, const BYTE* previous, const BYTE* mask,
                        std::size_t stride, int rows, int bytes, const std::array<short, 3>* means);

// Whether SamplePixels is the way to sample at this step (at step 1, only where it adds up the
// row on the way: a plain copy does the rest).
bool CanSamplePixels(int step);

// Copies every step-th 3-byte pixel of in, width of them, into out. The loads stay within the
// inBytes bytes of in and the stores within width × 3 bytes of out. Where the processor picks
// the pixels by byte permutes (AVX-512 VBMI), it adds them up on the way: sums then receives the
// sums of the blue, green and red bytes written, and true is returned; else false.
bool SamplePixels(const BYTE* in, std::size_t inBytes, int step, BYTE* out, int width,
                  std::array<int, 3>& sums);

} // namespace qm::motion
