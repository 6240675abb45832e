/*
 * Copies one image into another pixel by pixel, leaving out pixels of the source's transparent
 * colour and mixing 32-bit pixels of images with the alpha bit into the target's colour by their
 * alpha.
 */
#include "imaging/image.h"

namespace {

// Weights the two by alpha out of 255: target 200, image 100 and alpha 51 give (200 × 204 + 100 ×
// 51) / 255 = 180.
BYTE Blend(BYTE target, BYTE image, BYTE alpha) {
    return static_cast<BYTE>((target * (255 - alpha) + image * alpha) / 255);
}

} // namespace

BOOL CImage::BlendInto(CImage& target, int x, int y) const {
    const int width = GetWidth();
    const int height = GetHeight();
    const COLORREF transparent = m_impl ? m_impl->GetTransparentColor() : kNoColor;
    const bool alpha = GetColorType() & kColorTypeAlpha;
    for (int j = 0; j < height; ++j) {
        // Source rows count from the bottom: with target height 100, image height 10 and y 5, row
        // 0 lands on target row 85 and row 9 on 94, five rows below the top row 99.
        const int targetRow = target.GetHeight() - height - y + j;
        for (int i = 0; i < width; ++i) {
            BYTE red, green, blue, opacity;
            if (!GetPixelRGB(i, j, red, green, blue) ||
                (transparent != kNoColor && RGB(red, green, blue) == transparent)) {
                continue;
            }
            if (alpha && GetPixelRGBA(i, j, red, green, blue, opacity)) {
                BYTE targetRed, targetGreen, targetBlue;
                if (!target.GetPixelRGB(x + i, targetRow, targetRed, targetGreen, targetBlue)) {
                    continue;
                }
                red = Blend(targetRed, red, opacity);
                green = Blend(targetGreen, green, opacity);
                blue = Blend(targetBlue, blue, opacity);
            }
            target.SetPixelRGB(x + i, targetRow, red, green, blue);
        }
    }
    return TRUE;
}
