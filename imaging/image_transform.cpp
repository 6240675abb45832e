// Whole-image transformations of CImageImpl: they work on memory only, so a worker thread that
// owns the image may run them.

#include "imaging/color_tables.h"
#include "imaging/dib_layout.h"
#include "imaging/dib_pixel_copy.h"
#include "imaging/dib_row_converter.h"
#include "imaging/image_impl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// The background as the bytes of one pixel of the depth (16 bits as 5-5-5).
std::array<BYTE, 4> PackColor(COLORREF color, int depth) {
    if (depth == 16) {
        // Five bits per channel with red highest. White gives 31 in each channel and the word
        // 0x7FFF, stored low byte first as FF 7F.
        WORD word = static_cast<WORD>(((GetRValue(color) >> 3) << 10) |
                                      ((GetGValue(color) >> 3) << 5) | (GetBValue(color) >> 3));
        return {static_cast<BYTE>(word), static_cast<BYTE>(word >> 8), 0, 0};
    }
    // Blue, green, red order; at 24 bits only the first three bytes are copied.
    return {GetBValue(color), GetGValue(color), GetRValue(color), 0};
}

// The byte that fills a palette image with the background: all ones for white 1-bit images, the
// first colour-table entry of that colour for 4 and 8 bits, else zero.
BYTE PaletteBackgroundByte(const CImageImpl& image, COLORREF background) {
    if (image.GetDepth() == 1) {
        // White sets every bit whatever the colour table holds; any other colour clears all bits.
        return background == kWhite ? 0xFF : 0x00;
    }
    const RGBQUAD* table = image.GetColorTable();
    for (int i = 0; i < image.GetColorTableEntries(); ++i) {
        if (RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue) == background) {
            // At 4 bits the index fills both nibbles so one byte paints two pixels: entry 3 gives
            // 0x33.
            return static_cast<BYTE>(image.GetDepth() == 4 ? (i << 4) | i : i);
        }
    }
    // With no entry of that colour, index 0 is used.
    return 0;
}

} // namespace

BOOL CImageImpl::Rotate(float angle, COLORREF background) {
    // With no pixels nothing is rotated, and the image stays unchanged.
    if (!m_dib) {
        return FALSE;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    // The corners (0,0), (w,0), (w,h) and (0,h) turned by the angle, truncated to ints. For a
    // quarter turn (c near 0, s = 1) the box is h wide and w high.
    const std::array<int, 4> xs = {0, static_cast<int>(w * c), static_cast<int>(w * c - h * s),
                                   static_cast<int>(-h * s)};
    const std::array<int, 4> ys = {0, static_cast<int>(w * s), static_cast<int>(h * c + w * s),
                                   static_cast<int>(h * c)};
    const int minX = *std::min_element(xs.begin(), xs.end());
    const int minY = *std::min_element(ys.begin(), ys.end());
    const int maxX = *std::max_element(xs.begin() + 1, xs.end());
    const int maxY = *std::max_element(ys.begin() + 1, ys.end());
    const int newWidth = maxX - minX;
    const int newHeight = maxY - minY;
    auto geometry = ComputeDibGeometry(newWidth, newHeight, m_depth);
    if (!geometry) {
        return FALSE;
    }
    // The header and colour table before the pixels are copied as they are; only the size fields
    // are rewritten below.
    const std::size_t bitsOffset = static_cast<std::size_t>(m_bits - m_dib.get());
    const std::size_t size = bitsOffset + geometry->imageSize;
    std::unique_ptr<BYTE[]> dib(new (std::nothrow) BYTE[size]);
    if (!dib) {
        // A failed allocation returns FALSE with the image untouched, as does a size that
        // ComputeDibGeometry rejects.
        return FALSE;
    }
    std::memcpy(dib.get(), m_dib.get(), bitsOffset);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.get());
    header->biWidth = newWidth;
    header->biHeight = newHeight;
    header->biSizeImage = static_cast<DWORD>(geometry->imageSize);
    BYTE* bits = dib.get() + bitsOffset;
    const bool palette = m_depth <= 8;
    // Palette images are prefilled with the background index because the per-pixel fill below
    // skips them. Other depths start zeroed, and each pixel outside the source gets the packed
    // fill.
    std::memset(bits, palette ? PaletteBackgroundByte(*this, background) : 0, geometry->imageSize);

    const std::array<BYTE, 4> fill = PackColor(background, m_depth);
    const std::size_t pixelBytes = static_cast<std::size_t>(m_depth / 8);
    const std::size_t stride = geometry->stride;
    // WithDibDepth runs the loop with the depth as a compile-time parameter, so CopyDibPixel is
    // instantiated per depth.
    WithDibDepth(m_depth, [&]<int Depth>() {
        for (int i = 0; i < newHeight; ++i) {
            BYTE* row = bits + static_cast<std::size_t>(i) * stride;
            for (int j = 0; j < newWidth; ++j) {
                // Each destination pixel is mapped back by the inverse rotation, offset by the
                // box's minimum corner and truncated toward zero; nothing is interpolated.
                int x = static_cast<int>(c * static_cast<float>(minX + j) +
                                         s * static_cast<float>(minY + i));
                int y = static_cast<int>(c * static_cast<float>(minY + i) -
                                         s * static_cast<float>(minX + j));
                // Only mapped points inside the source copy a pixel; the rest keep or get the
                // background.
                if (Inside(x, y)) {
                    CopyDibPixel<Depth>(m_bits + static_cast<std::size_t>(y) * m_stride, x, row, j);
                } else if (!palette) {
                    std::memcpy(row + static_cast<std::size_t>(j) * pixelBytes, fill.data(),
                                pixelBytes);
                }
            }
        }
    });
    // The new buffer and its total size replace the old DIB only here, after every row is filled.
    ReplaceDib(std::move(dib), size);
    return TRUE;
}

BOOL CImageImpl::ConvertDepth(int depth) {
    CImageImpl converted;
    // The result is built in a separate image, so every failure leaves this one unchanged.
    if (!m_dib || !converted.Create(m_width, m_height, depth, kColorTypeColor)) {
        return FALSE;
    }
    // New 1- and 4-bit images already hold black and white and the VGA colours.
    auto* table = reinterpret_cast<RGBQUAD*>(converted.m_dib.get() + kDibHeaderSize);
    // 8-bit targets get DefaultColorTable copied over the entries that follow the header.
    if (depth == 8) {
        std::copy(DefaultColorTable().begin(), DefaultColorTable().end(), table);
    }
    CDibPalette nearest;
    const int entries = converted.GetColorTableEntries();
    // Only palette targets have entries, and the nearest-colour lookup is built from exactly
    // those. Deeper targets never use it.
    if (entries > 0) {
        std::array<BYTE, kMaxColorEntries> red{}, green{}, blue{};
        for (int i = 0; i < entries; ++i) {
            red[i] = table[i].rgbRed;
            green[i] = table[i].rgbGreen;
            blue[i] = table[i].rgbBlue;
        }
        nearest.Create(entries, red.data(), green.data(), blue.data());
    }

    // Rows arrive as blue-green-red triples whatever the source depth, so in[2] is red and in[0]
    // is blue.
    DibRowConverter converter(*this, DibRowConverter::Order::Bgr);
    std::vector<BYTE> colors(static_cast<std::size_t>(m_width) * 3);
    for (int y = 0; y < m_height; ++y) {
        converter.Convert(y, colors.data());
        const BYTE* in = colors.data();
        for (int x = 0; x < m_width; ++x, in += 3) {
            // Palette targets store the index of the nearest table colour; deeper targets store
            // the colour itself.
            if (depth <= 8) {
                converted.SetPixelIndex(
                    x, y, static_cast<int>(nearest.GetNearestIndex(RGB(in[2], in[1], in[0]))));
            } else {
                converted.SetPixelRGB(x, y, in[2], in[1], in[0]);
            }
        }
    }
    // The converted image is taken over only after every pixel is set.
    TransferFrom(converted);
    return TRUE;
}
