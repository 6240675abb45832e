#pragma once

#include "imaging/image.h"

#include <array>

namespace qm::test {

// Red, green and blue of the pixel at (x, y) counted from the top.
inline std::array<int, 3> PixelFromTop(const CImage& image, int x, int y) {
    BYTE r = 0;
    BYTE g = 0;
    BYTE b = 0;
    image.GetPixelRGB(x, image.GetHeight() - 1 - y, r, g, b);
    return {r, g, b};
}

} // namespace qm::test
