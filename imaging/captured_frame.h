#pragma once

#include "platform/capture/capture_format.h"
#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <vector>

class CImage;

// One device frame as the GUI thread hands it to the cameras that share the device: either the
// bits of a 24-bit DIB, or the raw lines of a device format that converts by rows. A camera whose
// image needs no turning converts raw lines straight into its image; the DIB is made from them
// only when a camera needs it, and then once: from an image a camera converted the frame into,
// or else by converting the whole frame.
class CCapturedFrame {
public:
    CCapturedFrame(const BITMAPINFOHEADER& header, const BYTE* bits, std::size_t length);
    // converter holds the raw frame's format; scratch receives the DIB when one must be made.
    CCapturedFrame(CFrameConverter& converter, const BYTE* raw, std::size_t length,
                   std::vector<BYTE>& scratch);
    CCapturedFrame(const CCapturedFrame&) = delete;
    CCapturedFrame& operator=(const CCapturedFrame&) = delete;

    const BITMAPINFOHEADER& GetHeader() const { return m_header; }
    // Raw lines not yet made into a DIB: ConvertRow gives the DIB's rows one at a time (and
    // returns where the row's pixels can be read, as CFrameConverter::ConvertRow does).
    bool IsRaw() const { return m_converter && !m_dibBits; }
    const BYTE* ConvertRow(int dibRow, BYTE* row) const;
    // ConvertRow picking every step-th pixel on the way, as CFrameConverter::ConvertRowSampled.
    bool SamplesWhileConverting(int step) const;
    std::array<int, 3> ConvertRowSampled(int dibRow, BYTE* row, int step, BYTE* pixels,
                                         int width) const;
    // The frame's DIB, made now if it is still raw.
    const BYTE* GetDibBits();
    std::size_t GetDibLength();
    // The image holds the frame's DIB now (it was converted into it whole, unturned): cameras
    // still to be served take their DIB from it. It must stay unchanged while they are.
    void LendDib(const CImage& image);

private:
    BITMAPINFOHEADER m_header;
    CFrameConverter* m_converter = nullptr;
    const BYTE* m_raw = nullptr;
    std::size_t m_rawLength = 0;
    std::vector<BYTE>* m_scratch = nullptr;
    const BYTE* m_dibBits = nullptr;
    std::size_t m_dibLength = 0;
};

// Whether the frame can be converted into the image row by row: raw, unturned (rotation 0), and
// the image already of its size and depth.
bool CanConvertInto(const CCapturedFrame& frame, const CImage* image, int rotation);
