#pragma once

#include <memory>

class CImage;
class wxBitmap;

// A copy of the bitmap's pixels as an image of the given depth; null when the bitmap is not
// valid or cannot be converted.
std::unique_ptr<CImage> CreateDib32FromBitmap(const wxBitmap& bitmap, int depth);
