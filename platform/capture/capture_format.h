#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Pixel formats are named by the four-character codes that V4L2 uses, so a device's answer needs
// no translation.
constexpr std::uint32_t MakeFourCc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<BYTE>(a)) |
           (static_cast<std::uint32_t>(static_cast<BYTE>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<BYTE>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<BYTE>(d)) << 24);
}
constexpr std::uint32_t kPixelFormatYuyv = MakeFourCc('Y', 'U', 'Y', 'V');
constexpr std::uint32_t kPixelFormatMjpeg = MakeFourCc('M', 'J', 'P', 'G');
constexpr std::uint32_t kPixelFormatJpeg = MakeFourCc('J', 'P', 'E', 'G');
constexpr std::uint32_t kPixelFormatRgb24 = MakeFourCc('R', 'G', 'B', '3');
constexpr std::uint32_t kPixelFormatBgr24 = MakeFourCc('B', 'G', 'R', '3');

// Frames larger than this on either side are an absurd answer, not a picture.
constexpr int kMaxFrameSide = 8192;

// The format a device streams in. Bytes per line and image size are the device's (0: packed).
struct CCaptureFormat {
    std::uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    std::uint32_t bytesPerLine = 0;
    std::uint32_t imageSize = 0;
};

// Whether frames of this pixel format can be made into 24-bit pictures.
bool IsConvertiblePixelFormat(std::uint32_t pixelFormat);

// Turns raw device frames of one format into 24-bit bottom-up DIB frames (rows padded to four
// bytes). A frame shorter than its format, or a damaged or differently sized JPEG, is refused.
class CFrameConverter {
public:
    CFrameConverter() = default;
    ~CFrameConverter();
    CFrameConverter(const CFrameConverter&) = delete;
    CFrameConverter& operator=(const CFrameConverter&) = delete;

    // False when the format cannot be converted or its sizes are absurd.
    bool SetFormat(const CCaptureFormat& format);
    const BITMAPINFOHEADER& GetHeader() const { return m_header; }
    std::size_t GetDibSize() const { return m_header.biSizeImage; }
    const CCaptureFormat& GetFormat() const { return m_format; }
    // Writes GetDibSize() bytes into dib; false (dib unchanged in meaning) when refused.
    bool Convert(const BYTE* raw, std::size_t length, BYTE* dib);

    // Formats whose lines convert one at a time (all but JPEG): a frame of such a format can be
    // handed on raw and each line converted where it is needed.
    bool ConvertsByRows() const;
    // Whether a raw frame of a format that converts by rows is long enough to be converted.
    bool HoldsFrame(std::size_t length) const { return length >= MinimumLength(); }
    // Writes the pixels of row dibRow of the DIB (counted from the bottom) from a raw frame that
    // HoldsFrame; the row's padding is left as it is. Returns target, or the raw line where it
    // holds the same pixels: reading the row back from there need not wait for the stores.
    const BYTE* ConvertRow(const BYTE* raw, int dibRow, BYTE* target);
    // Whether ConvertRowSampled can pick pixels at this step: YUYV lines where the processor
    // converts them in one pass.
    bool SamplesWhileConverting(int step) const;
    // ConvertRow that also copies every step-th pixel of the row (from the first), width of them,
    // into pixels while it converts them, and returns the sums of their blue, green and red
    // bytes. Only where SamplesWhileConverting(step), for width ≤ the frame's width / step.
    std::array<int, 3> ConvertRowSampled(const BYTE* raw, int dibRow, BYTE* target, int step,
                                         BYTE* pixels, int width);

private:
    bool ConvertJpeg(const BYTE* raw, std::size_t length, BYTE* dib);
    std::size_t MinimumLength() const;
    // The raw line of row dibRow of the DIB: DIB rows count from the bottom.
    const BYTE* SourceLine(const BYTE* raw, int dibRow) const {
        return raw + static_cast<std::size_t>(m_format.height - 1 - dibRow) * m_sourceStride;
    }

    CCaptureFormat m_format;
    std::uint32_t m_sourceStride = 0;
    BITMAPINFOHEADER m_header{};
    std::vector<BYTE> m_rowBuffer;
    std::vector<BYTE> m_jpegBuffer;
    void* m_jpegHandle = nullptr;
};

// Rows of 24-bit DIBs are padded to four bytes.
constexpr std::uint32_t DibStride24(int width) {
    return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
}
