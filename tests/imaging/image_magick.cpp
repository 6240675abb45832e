/*
 * Runs ImageMagick's convert and identify through the shell so tests can check image files against
 * an outside reader. Paths are wrapped in single quotes by Quoted, and stderr goes to /dev/null,
 * so only standard output reaches CommandOutput.
 */
#include "image_magick.h"

#include "support/command_output.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace qm::test {
std::string Quoted(const std::filesystem::path& file) {
    return "'" + file.string() + "'";
}

bool Magick(const std::string& arguments) {
    return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

std::vector<std::uint8_t> MagickPixels(const std::filesystem::path& file,
                                       const std::string& format) {
    // '-depth 8' with 'format:-' makes convert write headerless 8-bit samples to stdout; the
    // captured string is then copied byte for byte into the vector.
    std::string raw =
        CommandOutput("convert " + Quoted(file) + " -depth 8 " + format + ":- 2>/dev/null");
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

std::string MagickIdentify(const std::filesystem::path& file, const std::string& format) {
    return CommandOutput("identify -format '" + format + "' " + Quoted(file) + " 2>/dev/null");
}

void WriteRaw(const std::filesystem::path& file, const std::vector<std::uint8_t>& pixels) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
}

} // namespace qm::test
