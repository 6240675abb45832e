/*
 * Turns raw frames of the supported V4L2 pixel formats into 24-bit bottom-up DIB frames. SetFormat
 * must come first: it checks the format and works out the source stride and the DIB header. It
 * also creates the JPEG decoder the first time a JPEG format is set, which then lives until
 * destruction. Convert either decodes a JPEG frame whole or walks the DIB rows through ConvertRow,
 * which reads the raw lines in reverse through SourceLine.
 */
#include "platform/capture/capture_format.h"

#include "platform/capture/jpeg_huffman_tables.h"
#include "platform/capture/yuyv_row.h"

#include <cstring>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <turbojpeg.h>

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kYuyvBytesPerPair = 4;
constexpr int kArgbBytes = 4;

bool IsJpeg(std::uint32_t pixelFormat) {
    return pixelFormat == kPixelFormatMjpeg || pixelFormat == kPixelFormatJpeg;
}

// The packed row length of the format; YUYV rows hold whole pixel pairs.
std::uint32_t PackedStride(const CCaptureFormat& format) {
    const auto width = static_cast<std::uint32_t>(format.width);
    if (format.pixelFormat == kPixelFormatYuyv) {
        // Width 641 gives (642 / 2) * 4 = 1284 bytes, because an odd width still takes a whole
        // pair; RGB24 and BGR24 at width 640 give 1920.
        return (width + 1) / 2 * kYuyvBytesPerPair;
    }
    return width * kBytesPerPixel;
}

} // namespace

bool IsConvertiblePixelFormat(std::uint32_t pixelFormat) {
    return pixelFormat == kPixelFormatYuyv || pixelFormat == kPixelFormatRgb24 ||
           pixelFormat == kPixelFormatBgr24 || IsJpeg(pixelFormat);
}

CFrameConverter::~CFrameConverter() {
    if (m_jpegHandle) {
        tjDestroy(m_jpegHandle);
    }
}

bool CFrameConverter::SetFormat(const CCaptureFormat& format) {
    if (!IsConvertiblePixelFormat(format.pixelFormat) || format.width <= 0 || format.height <= 0 ||
        format.width > kMaxFrameSide || format.height > kMaxFrameSide) {
        return false;
    }
    m_format = format;
    m_sourceStride = 0;
    if (!IsJpeg(format.pixelFormat)) {
        // A device may pad its lines; a line shorter than the pixels is an absurd answer.
        const std::uint32_t packed = PackedStride(format);
        // bytesPerLine 0 means packed lines; a 640-wide YUYV format that reports 1300 keeps 1300
        // and steps over 20 bytes of padding per line.
        m_sourceStride = format.bytesPerLine == 0 ? packed : format.bytesPerLine;
        if (m_sourceStride < packed) {
            return false;
        }
    } else if (!m_jpegHandle) {
        // JPEG formats have no stride; the decoder handle is made once and reused for later
        // formats.
        m_jpegHandle = tjInitDecompress();
        if (!m_jpegHandle) {
            return false;
        }
    }
    m_header = BITMAPINFOHEADER{};
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = format.width;
    m_header.biHeight = format.height;
    m_header.biPlanes = 1;
    m_header.biBitCount = 24;
    // The size uses the padded stride: width 641 needs 1923 bytes per row, which are padded to
    // 1924.
    m_header.biSizeImage = DibStride24(format.width) * static_cast<std::uint32_t>(format.height);
    if (format.pixelFormat == kPixelFormatYuyv) {
        m_rowBuffer.resize(static_cast<std::size_t>(format.width + 1) * kArgbBytes);
    }
    return true;
}

// With a stride of 1300, height 480 and a packed line of 1280, a frame needs 1300 * 479 + 1280
// bytes.
std::size_t CFrameConverter::MinimumLength() const {
    // The last line need not carry its padding.
    return static_cast<std::size_t>(m_sourceStride) * (m_format.height - 1) +
           PackedStride(m_format);
}

bool CFrameConverter::Convert(const BYTE* raw, std::size_t length, BYTE* dib) {
    if (IsJpeg(m_format.pixelFormat)) {
        return ConvertJpeg(raw, length, dib);
    }
    // ConvertRow does not check the length itself, so a short frame must be refused before any row
    // is read.
    if (!ConvertsByRows() || !HoldsFrame(length)) {
        return false;
    }
    const std::uint32_t dibStride = DibStride24(m_format.width);
    for (int y = 0; y < m_format.height; ++y) {
        ConvertRow(raw, y, dib + static_cast<std::size_t>(y) * dibStride);
    }
    return true;
}

bool CFrameConverter::ConvertsByRows() const {
    return m_format.pixelFormat == kPixelFormatYuyv || m_format.pixelFormat == kPixelFormatRgb24 ||
           m_format.pixelFormat == kPixelFormatBgr24;
}

const BYTE* CFrameConverter::ConvertRow(const BYTE* raw, int dibRow, BYTE* target) {
    const BYTE* source = SourceLine(raw, dibRow);
    const int width = m_format.width;
    switch (m_format.pixelFormat) {
    case kPixelFormatYuyv:
        // When HasYuyvRowVector reports true, the vector routine writes the row directly;
        // otherwise libyuv converts it through the ARGB row buffer.
        if (qm::capture::HasYuyvRowVector()) {
            qm::capture::YuyvRowToBgr(source, target, width);
            break;
        }
        // libyuv's BT.601 studio-range matrix; its "RGB24" is blue first, as in a DIB.
        libyuv::YUY2ToARGB(source, 0, m_rowBuffer.data(), 0, width, 1);
        libyuv::ARGBToRGB24(m_rowBuffer.data(), 0, target, 0, width, 1);
        break;
    case kPixelFormatRgb24:
        // V4L2's RGB3 stores red first, so the first and third bytes of each pixel are swapped
        // into the DIB's blue-first order.
        for (int x = 0; x < width * kBytesPerPixel; x += kBytesPerPixel) {
            target[x] = source[x + 2];
            target[x + 1] = source[x + 1];
            target[x + 2] = source[x];
        }
        break;
    default:
        // BGR24 already has the DIB's byte order, so the line is copied and the raw line is
        // returned, since it holds the same pixels.
        std::memcpy(target, source, static_cast<std::size_t>(width) * kBytesPerPixel);
        return source;
    }
    return target;
}

bool CFrameConverter::SamplesWhileConverting(int step) const {
    return m_format.pixelFormat == kPixelFormatYuyv && qm::capture::HasYuyvRowVector() &&
           step >= 1 && step <= qm::capture::kMostYuyvSampleStep;
}

std::array<int, 3> CFrameConverter::ConvertRowSampled(const BYTE* raw, int dibRow, BYTE* target,
                                                      int step, BYTE* pixels, int width) {
    return qm::capture::YuyvRowToBgrSampled(SourceLine(raw, dibRow), target, m_format.width, step,
                                            pixels, width);
}

bool CFrameConverter::ConvertJpeg(const BYTE* raw, std::size_t length, BYTE* dib) {
    if (length == 0) {
        return false;
    }
    // When AddStandardHuffmanTables returns true, the bytes it left in m_jpegBuffer are decoded in
    // place of raw.
    if (AddStandardHuffmanTables(raw, length, m_jpegBuffer)) {
        raw = m_jpegBuffer.data();
        length = m_jpegBuffer.size();
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    auto* jpeg = const_cast<BYTE*>(raw); // the library's older interface is not const-correct
    // A JPEG whose own size differs from the format is refused, because dib holds only GetDibSize
    // bytes for the format's size.
    if (tjDecompressHeader3(m_jpegHandle, jpeg, static_cast<unsigned long>(length), &width, &height,
                            &subsampling, &colorspace) != 0 ||
        width != m_format.width || height != m_format.height) {
        return false;
    }
    // The pitch is the padded DIB stride, and TJFLAG_BOTTOMUP writes the top picture line into the
    // last row, as a DIB expects.
    const int result =
        tjDecompress2(m_jpegHandle, jpeg, static_cast<unsigned long>(length), dib, width,
                      static_cast<int>(DibStride24(width)), height, TJPF_BGR, TJFLAG_BOTTOMUP);
    // Cameras often send frames with stray bytes that the decoder only warns about.
    return result == 0 || tjGetErrorCode(m_jpegHandle) == TJERR_WARNING;
}
