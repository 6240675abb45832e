#pragma once

#include "platform/win_types.h"

#include <cstddef>

constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;

// Expands run-length encoded bitmap data (8 bits for BI_RLE8, 4 for BI_RLE4) into zeroed
// bottom-up rows. Runs that reach past a row or the picture are cut; false when the data ends
// before the end-of-picture mark.
bool DecodeDibRle(const BYTE* data, std::size_t size, int depth, BYTE* bits, std::size_t stride,
                  int width, int height);
