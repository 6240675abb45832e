/*
 * Draws the test picture, encodes it into the device's pixel formats, and reads the stamp back
 * from a captured frame. DrawTestPattern fills a top-down blue-green-red canvas with moving colour
 * bars, a travelling box and the counter in digits, then applies brightness and contrast. It then
 * blacks out a strip at the top and writes the counter, input and frequency there as rows of
 * blocks. EncodeTestPattern turns the canvas into MJPEG, RGB24 or YUYV. ReadTestPatternStamp
 * samples the block centres in a bottom-up 24-bit DIB to recover the three values.
 */
#include "platform/capture/test_pattern_drawing.h"

#include "platform/capture/test_pattern_device.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <turbojpeg.h>

namespace {

// Each canvas pixel is three bytes, in the order blue, green, red.
constexpr int kBytesPerPixel = 3;
// The stamp: rows of 16 blocks of 8 × 8 pixels in a black strip of 32 lines, so that neither
// 4:2:0 chroma nor JPEG blocks mix its pixels with the picture below.
constexpr int kStampBlock = 8;
constexpr int kStampBits = 16;
constexpr int kStampStrip = 32;
constexpr int kStampRowCounter = 0;
constexpr int kStampRowInput = 1;
constexpr int kStampRowFrequency = 2;
constexpr int kBarCount = 8;
constexpr int kBarStepPerFrame = 4;
constexpr int kNeutral = 128;
constexpr int kJpegQuality = 85;

// Colour bars, blue, green, red.
constexpr std::array<std::array<BYTE, 3>, kBarCount> kBars = {{{191, 191, 191},
                                                               {0, 191, 191},
                                                               {191, 191, 0},
                                                               {0, 191, 0},
                                                               {191, 0, 191},
                                                               {0, 0, 191},
                                                               {191, 0, 0},
                                                               {16, 16, 16}}};

// Digits of a 3 × 5 font, rows top to bottom, three bits per row (left bit first).
constexpr std::array<std::uint16_t, 10> kDigits = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                                   0x79CF, 0x79EF, 0x7292, 0x7BEF, 0x7BCF};
constexpr int kDigitColumns = 3;
constexpr int kDigitRows = 5;

// The rectangle is clipped to the canvas, and one that is empty or wholly outside writes nothing.
// All three bytes are set to value, so only greys are drawn.
void FillRect(std::vector<BYTE>& canvas, int width, int height, int left, int top, int right,
              int bottom, BYTE value) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    for (int y = top; y < bottom; ++y) {
        if (left < right) {
            std::memset(&canvas[(static_cast<std::size_t>(y) * width + left) * kBytesPerPixel],
                        value, static_cast<std::size_t>(right - left) * kBytesPerPixel);
        }
    }
}

void DrawCounter(std::vector<BYTE>& canvas, int width, int height, std::uint32_t counter) {
    const std::string text = std::to_string(counter);
    // The digit size grows with the height: 480 lines give scale 8, so each digit is 24×40 pixels.
    // Below 120 lines the scale stays at 2.
    const int scale = std::max(2, height / 60);
    const int advance = (kDigitColumns + 1) * scale;
    const int left = scale * 2;
    // The text sits near the bottom left on a black box that reaches one scale past the digits on
    // every side.
    const int top = height - (kDigitRows + 3) * scale;
    FillRect(canvas, width, height, left - scale, top - scale,
             left + advance * static_cast<int>(text.size()) + scale, top + (kDigitRows + 1) * scale,
             0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // to_string of an unsigned value gives digits only, so the index is always 0 to 9.
        const std::uint16_t glyph = kDigits[text[i] - '0'];
        for (int row = 0; row < kDigitRows; ++row) {
            for (int column = 0; column < kDigitColumns; ++column) {
                // Row 0 is read from the highest bits: row 0, column 0 is bit 14, and row 4,
                // column 2 is bit 0.
                const int bit = (kDigitRows - row) * kDigitColumns - 1 - column;
                if (glyph & (1u << bit)) {
                    const int x = left + static_cast<int>(i) * advance + column * scale;
                    const int y = top + row * scale;
                    FillRect(canvas, width, height, x, y, x + scale, y + scale, 255);
                }
            }
        }
    }
}

void AdjustLevels(std::vector<BYTE>& canvas, int width, const CTestPatternFrame& frame) {
    // With neutral settings the canvas is left as drawn and no table is built.
    if (frame.brightness == kNeutral && frame.contrast == kNeutral) {
        return;
    }
    std::array<BYTE, 256> table{};
    for (int v = 0; v < 256; ++v) {
        // Values are scaled about mid-grey by contrast/128 and then shifted by brightness−128.
        // With contrast 255 and brightness 128, 191 becomes 63×255/128 = 125, plus 128 gives 253.
        // 16 becomes −223 + 128 = −95, which clamps to 0.
        const int adjusted =
            (v - kNeutral) * frame.contrast / kNeutral + kNeutral + frame.brightness - kNeutral;
        table[v] = static_cast<BYTE>(std::clamp(adjusted, 0, 255));
    }
    // The strip rows are skipped; they are blacked out and stamped again afterwards.
    const std::size_t first = static_cast<std::size_t>(kStampStrip) * width * kBytesPerPixel;
    for (std::size_t i = first; i < canvas.size(); ++i) {
        canvas[i] = table[canvas[i]];
    }
}

// Bit 0 is the leftmost block, and each set bit becomes an 8×8 white block. Only the low 16 bits
// appear.
void DrawStampRow(std::vector<BYTE>& canvas, int width, int height, int row, std::uint32_t value) {
    for (int bit = 0; bit < kStampBits; ++bit) {
        if (value & (1u << bit)) {
            const int x = bit * kStampBlock;
            const int y = row * kStampBlock;
            FillRect(canvas, width, height, x, y, x + kStampBlock, y + kStampBlock, 255);
        }
    }
}

} // namespace

void DrawTestPattern(const CTestPatternFrame& frame, std::vector<BYTE>& canvas) {
    const int width = frame.width;
    const int height = frame.height;
    const std::size_t stride = static_cast<std::size_t>(width) * kBytesPerPixel;
    canvas.resize(stride * height);
    // The bars move left by a few pixels a frame; every row below the stamp is the same.
    BYTE* firstRow = canvas.data() + stride * std::min(kStampStrip, height - 1);
    const int shift =
        static_cast<int>(frame.counter % static_cast<std::uint32_t>(width)) * kBarStepPerFrame;
    for (int x = 0; x < width; ++x) {
        // The shifted column falls into one of eight equal bars; at width 320 each bar is 40
        // pixels wide.
        const int bar = (x + shift) % width * kBarCount / width;
        std::memcpy(firstRow + static_cast<std::size_t>(x) * kBytesPerPixel, kBars[bar].data(),
                    kBytesPerPixel);
    }
    for (int y = kStampStrip + 1; y < height; ++y) {
        std::memcpy(canvas.data() + stride * y, firstRow, stride);
    }
    // The box side is an eighth of the height, at least 8. Each travel is at least 1, so the
    // modulo below never divides by zero.
    const int box = std::max(8, height / 8);
    const int travelX = std::max(1, width - box);
    const int travelY = std::max(1, height - kStampStrip - box);
    // Each frame moves the box 3 pixels right and 2 down, wrapping within the area below the
    // strip.
    const int boxX = static_cast<int>(frame.counter * 3 % static_cast<std::uint32_t>(travelX));
    const int boxY =
        kStampStrip + static_cast<int>(frame.counter * 2 % static_cast<std::uint32_t>(travelY));
    FillRect(canvas, width, height, boxX, boxY, boxX + box, boxY + box, 235);
    DrawCounter(canvas, width, height, frame.counter);
    // Levels are applied before the stamp is drawn, so the stamp stays pure black and white for
    // reading back.
    AdjustLevels(canvas, width, frame);
    // The strip is cleared after all drawing, which covers any bar, box or digit that reached into
    // it.
    FillRect(canvas, width, height, 0, 0, width, kStampStrip, 0);
    DrawStampRow(canvas, width, height, kStampRowCounter, frame.counter & 0xFFFF);
    DrawStampRow(canvas, width, height, kStampRowInput, static_cast<std::uint32_t>(frame.input));
    DrawStampRow(canvas, width, height, kStampRowFrequency, frame.frequency);
}

bool EncodeTestPattern(const CTestPatternFrame& frame, const std::vector<BYTE>& canvas,
                       const CCaptureFormat& format, void* jpegHandle, std::vector<BYTE>& raw,
                       std::size_t& length) {
    const int width = frame.width;
    const int height = frame.height;
    const std::size_t stride = static_cast<std::size_t>(width) * kBytesPerPixel;
    if (format.pixelFormat == kPixelFormatMjpeg) {
        if (!jpegHandle) {
            return false;
        }
        // The buffer is sized for the worst case, and TJFLAG_NOREALLOC makes turbojpeg write into
        // raw rather than allocate. size returns the real compressed length.
        raw.resize(tjBufSize(width, height, TJSAMP_422));
        unsigned char* target = raw.data();
        unsigned long size = raw.size();
        if (tjCompress2(jpegHandle, canvas.data(), width, 0, height, TJPF_BGR, &target, &size,
                        TJSAMP_422, kJpegQuality, TJFLAG_NOREALLOC) != 0) {
            return false;
        }
        length = size;
        return true;
    }
    // The packed formats fill bytesPerLine × height bytes; at an odd width the last YUYV pair is
    // padding.
    raw.resize(static_cast<std::size_t>(format.bytesPerLine) * height);
    length = raw.size();
    if (format.pixelFormat == kPixelFormatRgb24) {
        for (int y = 0; y < height; ++y) {
            const BYTE* source = canvas.data() + stride * y;
            BYTE* target = raw.data() + static_cast<std::size_t>(format.bytesPerLine) * y;
            for (std::size_t x = 0; x < stride; x += kBytesPerPixel) {
                // The canvas holds B, G, R; the RGB24 frame stores R, G, B.
                target[x] = source[x + 2];
                target[x + 1] = source[x + 1];
                target[x + 2] = source[x];
            }
        }
        return true;
    }
    std::vector<BYTE> argb(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        // Each row goes through a width × 4 ARGB scratch line; the zero strides do no harm because
        // only one row is converted.
        libyuv::RGB24ToARGB(canvas.data() + stride * y, 0, argb.data(), 0, width, 1);
        libyuv::ARGBToYUY2(argb.data(), 0,
                           raw.data() + static_cast<std::size_t>(format.bytesPerLine) * y, 0, width,
                           1);
    }
    return true;
}

bool ReadTestPatternStamp(const BITMAPINFOHEADER& header, const BYTE* bits,
                          CTestPatternStamp& stamp) {
    // The frame must be 24-bit, at least 128 pixels wide and 32 lines high to hold the stamp.
    if (header.biBitCount != 24 || header.biWidth < kStampBits * kStampBlock ||
        header.biHeight < kStampStrip) {
        return false;
    }
    const std::uint32_t dibStride = DibStride24(header.biWidth);
    const auto readRow = [&](int row) {
        std::uint32_t value = 0;
        // Each block is sampled at its centre, 4 pixels in from both edges (row × 8 + 4).
        const int y = row * kStampBlock + kStampBlock / 2;
        // DIB rows run bottom-up, so the top-down row y sits at line height − 1 − y.
        const BYTE* line = bits + static_cast<std::size_t>(header.biHeight - 1 - y) * dibStride;
        for (int bit = 0; bit < kStampBits; ++bit) {
            const BYTE* pixel = line + (bit * kStampBlock + kStampBlock / 2) * kBytesPerPixel;
            // A pixel counts as set when its three bytes sum to more than 384, halfway between
            // black and white.
            if (pixel[0] + pixel[1] + pixel[2] > 3 * kNeutral) {
                value |= 1u << bit;
            }
        }
        return value;
    };
    stamp.counter = readRow(kStampRowCounter);
    stamp.input = static_cast<int>(readRow(kStampRowInput));
    stamp.frequency = readRow(kStampRowFrequency);
    return true;
}
