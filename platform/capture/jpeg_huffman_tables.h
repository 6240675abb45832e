#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <vector>

// Many cameras send motion-JPEG frames without Huffman tables, leaving the decoder to use the
// standard tables of the JPEG standard (Annex K.3). When the frame has no tables before its first
// scan, out receives it with the standard tables inserted and the answer is true. False leaves
// the frame to be decoded as it is: it has tables, or its markers cannot be walked and the
// decoder will refuse it.
bool AddStandardHuffmanTables(const BYTE* jpeg, std::size_t length, std::vector<BYTE>& out);
