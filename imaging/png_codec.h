#pragma once

#include "imaging/image_impl.h"

#include <cstdio>

// Decodes a PNG stream into a new DIB of the image. 8-bit RGB gives 24-bit B, G, R; RGB with
// alpha and grey with alpha give 32-bit B, G, R, A with the alpha bit; grey gives 8 bits with a
// 256-entry grey palette; palette files of 1, 4 and 8 bits keep their depth and 2-bit ones become
// 8-bit; 16-bit channels are cut to 8. FALSE for a damaged or truncated file; the image may then
// hold a partly filled DIB, so callers decode into an image of their own.
BOOL ReadPng(std::FILE* file, CImageImpl& image);

// Encodes the image: images of up to 8 bits as palette files with their colour table (16
// entries for 4 bits), 16-bit ones as RGB, 24-bit as RGB and 32-bit as RGB, or RGBA when the
// colour type has the alpha bit. 24- and 32-bit rows go to the encoder straight from the DIB.
BOOL WritePng(std::FILE* file, const CImageImpl& image);
