/*
 * Expands RLE8 and RLE4 pixel data into an uncompressed DIB buffer. DecodeDibRle reads two-byte
 * codes and drives an RleWriter, which tracks the current pixel and row and stores 8-bit indices
 * or 4-bit nibbles. Rows fill from row 0 of the buffer in the order the data gives them, which
 * matches bottom-up storage.
 */
#include "imaging/dib_rle.h"

#include <algorithm>

namespace {

constexpr BYTE kEscape = 0;
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfPicture = 1;
constexpr BYTE kDelta = 2;

class RleWriter {
public:
    RleWriter(int depth, BYTE* bits, std::size_t stride, int width, int height)
        : m_depth(depth), m_bits(bits), m_stride(stride), m_width(width), m_height(height) {}

    // Pixels past the row are dropped; the position never runs beyond the row's end.
    void Put(int index) {
        if (m_x >= m_width) {
            return;
        }
        if (m_y < m_height) {
            BYTE* row = m_bits + static_cast<std::size_t>(m_y) * m_stride;
            if (m_depth == 8) {
                row[m_x] = static_cast<BYTE>(index);
            } else if (m_x % 2 == 0) {
                // Even pixels go in the high nibble and odd ones in the low nibble; the other half
                // of the byte is kept.
                row[m_x / 2] = static_cast<BYTE>((row[m_x / 2] & 0x0F) | (index << 4));
            } else {
                row[m_x / 2] = static_cast<BYTE>((row[m_x / 2] & 0xF0) | index);
            }
        }
        ++m_x;
    }
    void NextLine() {
        m_x = 0;
        ++m_y;
    }
    void Move(int dx, int dy) {
        // A delta clamps x to the row's end but moves y freely; Done then ends decoding once y
        // passes the last row.
        m_x = std::min(m_x + dx, m_width);
        m_y += dy;
    }
    bool Done() const { return m_y >= m_height; }

private:
    int m_depth;
    BYTE* m_bits;
    std::size_t m_stride;
    int m_width;
    int m_height;
    int m_x = 0;
    int m_y = 0;
};

} // namespace

bool DecodeDibRle(const BYTE* data, std::size_t size, int depth, BYTE* bits, std::size_t stride,
                  int width, int height) {
    RleWriter out(depth, bits, stride, width, height);
    std::size_t next = 0;
    // Data that runs out before an end-of-picture code or the last row gives false.
    while (next + 2 <= size) {
        BYTE count = data[next++];
        BYTE value = data[next++];
        if (count != kEscape) {
            for (int i = 0; i < count; ++i) {
                // At 4 bits an encoded run alternates the byte's high and low nibbles: a count of
                // 5 with 0x12 gives 1, 2, 1, 2, 1.
                out.Put(depth == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
            }
            continue;
        }
        switch (value) {
        case kEndOfLine:
            out.NextLine();
            if (out.Done()) {
                return true;
            }
            break;
        case kEndOfPicture:
            return true;
        case kDelta:
            if (next + 2 > size) {
                return false;
            }
            out.Move(data[next], data[next + 1]);
            next += 2;
            if (out.Done()) {
                return true;
            }
            break;
        default: {
            // A literal run, padded to a 16-bit boundary.
            std::size_t bytes = depth == 8 ? value : (value + 1u) / 2;
            // Value counts pixels, 3 or more since 0 to 2 are escapes; 5 pixels at 4 bits take 3
            // bytes plus one pad byte, and 3 at 8 bits likewise take 4.
            if (next + bytes > size) {
                return false;
            }
            for (int i = 0; i < value; ++i) {
                BYTE packed = data[next + (depth == 8 ? i : i / 2)];
                out.Put(depth == 8 ? packed : (i % 2 == 0 ? packed >> 4 : packed & 0x0F));
            }
            next += bytes + (bytes % 2);
            break;
        }
        }
    }
    return false;
}
