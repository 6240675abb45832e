#pragma once

#include "imaging/image.h"

#include <cstddef>
#include <memory>

// Bits of a camera's "Rotate and Mirrored" value.
constexpr int kFrameRotationMask = 3;    // 0 none, 1 quarter turn clockwise, 2 half, 3 counter
constexpr int kFrameMirrored = 4;        // left to right, after the rotation picked the pixel
constexpr int kFrameInterlaceFilter = 8; // odd lines repeat the even line before them

// Converts a raw frame (header with its colour table for depths up to 8, bottom-up rows padded to
// 4 bytes, length bytes of them) into the image, applying rotation, mirror and interlace filter.
// The image is reused when its size and depth already fit the result, so that a running camera
// converts frames without allocating; otherwise it is replaced by a new one. Rows the frame is
// too short to hold keep what the image held. Null when the frame cannot be held by an image.
std::unique_ptr<CImage> RotateMirrorImage(const BITMAPINFOHEADER& header, const BYTE* bits,
                                          std::size_t length, int flags,
                                          std::unique_ptr<CImage> image);

// Scales the image to width × height by nearest-pixel sampling into a new 24-bit image. The image
// itself comes back when it has that size already, or when the new image cannot be made.
std::unique_ptr<CImage> ResampleImage(std::unique_ptr<CImage> image, int width, int height);
