#pragma once

#include "imaging/image.h"

#include <array>
#include <vector>

namespace qm::test {

// Red, green and blue of the pixel at (x, y) counted from the top.
inline std::array<int, 3> PixelFromTop(const CImage& image, int x, int y) {
    BYTE r = 0;
    BYTE g = 0;
    BYTE b = 0;
    image.GetPixelRGB(x, image.GetHeight() - 1 - y, r, g, b);
    return {r, g, b};
}

// The picture as ffmpeg decodes it to bgr24: rows from the top.
inline std::vector<BYTE> TopDownBgr(const CImage& image) {
    std::vector<BYTE> bytes;
    for (int y = image.GetHeight() - 1; y >= 0; --y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            BYTE red, green, blue;
            image.GetPixelRGB(x, y, red, green, blue);
            bytes.insert(bytes.end(), {blue, green, red});
        }
    }
    return bytes;
}

} // namespace qm::test
