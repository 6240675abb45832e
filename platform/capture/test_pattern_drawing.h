#pragma once

#include "platform/capture/capture_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What one test-pattern frame shows.
struct CTestPatternFrame {
    int width = 0;
    int height = 0;
    std::uint32_t counter = 0;
    int input = 0;
    std::uint32_t frequency = 0;
    int brightness = 128; // 128 leaves the picture as drawn
    int contrast = 128;
};

// Draws the frame as top-down rows of blue, green, red bytes (width × 3 per row, no padding).
void DrawTestPattern(const CTestPatternFrame& frame, std::vector<BYTE>& canvas);

// Encodes the drawn canvas in the device's format into raw; false when it cannot.
bool EncodeTestPattern(const CTestPatternFrame& frame, const std::vector<BYTE>& canvas,
                       const CCaptureFormat& format, void* jpegHandle, std::vector<BYTE>& raw,
                       std::size_t& length);
