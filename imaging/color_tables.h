#pragma once

#include "platform/win_types.h"

#include <array>

// The 16 standard VGA colours that new 4- and 8-bit images start with.
const std::array<RGBQUAD, 16>& VgaColorTable();

// The fixed 256-colour table that stands for the system's default palette: the 20 static system
// colours at 0-9 and 246-255, a grey ramp, a six-level colour cube and pure red, green and blue
// ramps. Images converted to 8 bits take their colours from it.
const std::array<RGBQUAD, 256>& DefaultColorTable();
