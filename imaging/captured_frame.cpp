/*
 * Wraps one device frame as either borrowed DIB bits or raw data plus a converter, and makes the
 * DIB only on demand. While the frame is raw, row calls go straight to the converter. GetDibBits
 * converts the whole frame once into the caller's scratch buffer. LendDib instead points the frame
 * at an image's bits. Either way IsRaw turns false afterwards.
 */
#include "imaging/captured_frame.h"

#include "imaging/image.h"

CCapturedFrame::CCapturedFrame(const BITMAPINFOHEADER& header, const BYTE* bits, std::size_t length)
    : m_header(header), m_dibBits(bits), m_dibLength(length) {}

CCapturedFrame::CCapturedFrame(CFrameConverter& converter, const BYTE* raw, std::size_t length,
                               std::vector<BYTE>& scratch)
    : m_header(converter.GetHeader()), m_converter(&converter), m_raw(raw), m_rawLength(length),
      m_scratch(&scratch) {}

const BYTE* CCapturedFrame::ConvertRow(int dibRow, BYTE* row) const {
    return m_converter->ConvertRow(m_raw, dibRow, row);
}

bool CCapturedFrame::SamplesWhileConverting(int step) const {
    return m_converter->SamplesWhileConverting(step);
}

std::array<int, 3> CCapturedFrame::ConvertRowSampled(int dibRow, BYTE* row, int step, BYTE* pixels,
                                                     int width) const {
    return m_converter->ConvertRowSampled(m_raw, dibRow, row, step, pixels, width);
}

const BYTE* CCapturedFrame::GetDibBits() {
    // A null m_dibBits means the frame is still raw; the first call fills scratch, and later
    // calls, GetDibLength included, reuse it.
    if (!m_dibBits) {
        m_scratch->resize(m_converter->GetDibSize());
        m_converter->Convert(m_raw, m_rawLength, m_scratch->data());
        m_dibBits = m_scratch->data();
        m_dibLength = m_scratch->size();
    }
    return m_dibBits;
}

std::size_t CCapturedFrame::GetDibLength() {
    GetDibBits();
    return m_dibLength;
}

void CCapturedFrame::LendDib(const CImage& image) {
    // Stores only a pointer into the image's buffer, so it is valid only while the image lives
    // unchanged.
    m_dibBits = image.GetBits();
    m_dibLength = image.GetImageSize();
}

bool CanConvertInto(const CCapturedFrame& frame, const CImage* image, int rotation) {
    // The null and validity checks come before the image is dereferenced; any rotation other than
    // 0 needs the whole DIB.
    return frame.IsRaw() && rotation == 0 && image && image->IsValid() && image->GetDepth() == 24 &&
           image->GetWidth() == frame.GetHeader().biWidth &&
           image->GetHeight() == frame.GetHeader().biHeight;
}
