/*
 * Builds a 256-entry colour table once, at construction, from the image's palette or colour table.
 * Convert then expands one DIB row at a time into 3-byte pixels, unpacking by the image's depth.
 * Every pixel goes through Put, which places red and blue according to the chosen order.
 */
#include "imaging/dib_row_converter.h"

#include <cstring>

namespace {

// Scales a 5-bit component to 8 bits. For example, 16 gives 8 × 16 + 8 = 136, and 30 gives 248.
BYTE Expand5(int value) {
    if (value == 0) {
        return 0;
    }
    return value == 31 ? 255 : static_cast<BYTE>(8 * value + 8);
}

} // namespace

DibRowConverter::DibRowConverter(const CImageImpl& image, Order order)
    : m_image(image), m_order(order) {
    // Above 8 bits each pixel carries its own colour, so the table stays all black and is never
    // read.
    if (image.GetDepth() > 8) {
        return;
    }
    const CDibPalette* palette = image.GetPalette();
    const RGBQUAD* table = image.GetColorTable();
    int tableEntries = image.GetColorTableEntries();
    for (int i = 0; i < static_cast<int>(m_colors.size()); ++i) {
        auto& color = m_colors[static_cast<size_t>(i)];
        if (palette) {
            palette->GetEntryRGB(i, color[0], color[1], color[2]);
        } else if (i < tableEntries) {
            color = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
        }
    }
}

inline void DibRowConverter::Put(BYTE*& out, BYTE red, BYTE green, BYTE blue) const {
    if (m_order == Order::Bgr) {
        out[0] = blue;
        out[2] = red;
    } else {
        out[0] = red;
        out[2] = blue;
    }
    out[1] = green;
    out += 3;
}

inline void DibRowConverter::PutIndex(BYTE*& out, int index) const {
    const auto& color = m_colors[static_cast<size_t>(index)];
    Put(out, color[0], color[1], color[2]);
}

void DibRowConverter::Convert(int dibRow, BYTE* out) const {
    const int width = m_image.GetWidth();
    const BYTE* in = m_image.GetBits() + static_cast<size_t>(dibRow) * m_image.GetStride();
    switch (m_image.GetDepth()) {
    case 1:
        for (int x = 0; x < width; ++x) {
            // Most significant bit first: pixel 0 is bit 7 of byte 0, and pixel 9 is bit 6 of byte
            // 1.
            PutIndex(out, (in[x / 8] >> (7 - x % 8)) & 1);
        }
        break;
    case 4:
        for (int x = 0; x < width; ++x) {
            PutIndex(out, (x % 2 == 0) ? (in[x / 2] >> 4) : (in[x / 2] & 0x0F));
        }
        break;
    case 8:
        for (int x = 0; x < width; ++x) {
            PutIndex(out, in[x]);
        }
        break;
    case 16:
        for (int x = 0; x < width; ++x, in += 2) {
            // A little-endian 5-5-5 word: red in bits 10–14, green in 5–9, blue in 0–4; bit 15 is
            // ignored.
            int word = in[0] | (in[1] << 8);
            Put(out, Expand5((word >> 10) & 31), Expand5((word >> 5) & 31), Expand5(word & 31));
        }
        break;
    case 24:
        if (m_order == Order::Bgr) {
            // DIB rows already store blue, green, red, so for Bgr the row is copied whole.
            std::memcpy(out, in, static_cast<size_t>(width) * 3);
            break;
        }
        for (int x = 0; x < width; ++x, in += 3) {
            Put(out, in[2], in[1], in[0]);
        }
        break;
    case 32:
        for (int x = 0; x < width; ++x, in += 4) {
            // The fourth byte of each pixel is skipped.
            Put(out, in[2], in[1], in[0]);
        }
        break;
    default:
        break;
    }
}
