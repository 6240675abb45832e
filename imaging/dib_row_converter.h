#pragma once

#include "imaging/image_impl.h"

#include <array>

// Turns DIB rows of any depth into rows of 3-byte pixels, for encoders and drawing. Palette
// indexes take the colour of the image's palette entry, or of its colour table entry when it has
// no palette; indexes beyond either give black. 16-bit components v become 0 for 0, 255 for 31
// and 8v + 8 otherwise.
class DibRowConverter {
public:
    enum class Order { Bgr, Rgb };

    DibRowConverter(const CImageImpl& image, Order order);

    // Writes width × 3 bytes for DIB row dibRow (0 is the bottom row).
    void Convert(int dibRow, BYTE* out) const;

private:
    void Put(BYTE*& out, BYTE red, BYTE green, BYTE blue) const;
    void PutIndex(BYTE*& out, int index) const;

    const CImageImpl& m_image;
    Order m_order;
    // Colours of the palette indexes as red, green, blue.
    std::array<std::array<BYTE, 3>, 256> m_colors{};
};
