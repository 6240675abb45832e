#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

// ImageMagick as the outside judge of image files. Arguments are single words; paths are quoted.
bool Magick(const std::string& arguments);

// The pixels of a file as ImageMagick reads them, top row first, in the given raw format
// ("rgb" or "rgba", 8 bits per channel).
std::vector<std::uint8_t> MagickPixels(const std::filesystem::path& file,
                                       const std::string& format = "rgb");

// identify -format of the file, e.g. "%m %z %[type]".
std::string MagickIdentify(const std::filesystem::path& file, const std::string& format);

// Writes raw 8-bit pixels for ImageMagick to convert ("rgb:" + path).
void WriteRaw(const std::filesystem::path& file, const std::vector<std::uint8_t>& pixels);

std::string Quoted(const std::filesystem::path& file);

} // namespace qm::test
