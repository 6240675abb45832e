#pragma once

#include "imaging/image_impl.h"

#include <cstdio>
#include <string>

// Receives each block of compressed bytes (4096 at most); FALSE stops the compression with the
// library's write error, and the save fails.
using JpegWriteFunc = BOOL (*)(void* user, const BYTE* buffer, DWORD count);

// The write callback for files: user is a qm::AtomicFile. TRUE only when every byte was written.
BOOL JpegWriteCallback(void* user, const BYTE* buffer, DWORD count);

// Compresses the image as a baseline JPEG of the given quality through the callback. 24- and
// 32-bit rows go to the encoder straight from the DIB; other depths one converted row at a time.
BOOL WriteJpeg(const CImageImpl& image, int quality, JpegWriteFunc write, void* user);

// Decodes a JPEG stream into a new DIB of the image: 24-bit B, G, R, or 8-bit with a 256-entry
// grey palette for greyscale files. FALSE for a damaged or truncated file; the image may then
// hold a partly filled DIB, so callers decode into an image of their own.
BOOL ReadJpeg(std::FILE* file, CImageImpl& image);
