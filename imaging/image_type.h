#pragma once

#include <string>

// Image types; only bitmap, JPEG and PNG have implementations.
constexpr int kImageTypeNone = -1;
constexpr int kImageTypeBmp = 0;
constexpr int kImageTypeJpg = 1;
constexpr int kImageTypeGif = 2;
constexpr int kImageTypeXpm = 3;
constexpr int kImageTypePng = 4;

// The text after the last dot of the file name (its last path component); empty when there is
// no dot or the name ends with one.
std::string ImageFileExtension(const std::string& fileName);

// "BMP", "GIF", "JPG", "PNG" and "XPM" in any case; kImageTypeNone for anything else ("jpeg"
// included).
int ImageTypeFromExtension(const std::string& extension);
