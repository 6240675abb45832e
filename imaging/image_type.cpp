/*
 * Maps file names to image type numbers. ImageFileExtension cuts out the text after the last dot
 * of the final '/'-separated component. ImageTypeFromExtension upper-cases that text and
 * binary-searches a sorted table of five extensions.
 */
#include "imaging/image_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

struct ExtensionType {
    std::string_view extension;
    int type;
};

// Sorted by extension for the binary search.
constexpr std::array<ExtensionType, 5> kExtensionTypes = {{{"BMP", kImageTypeBmp},
                                                           {"GIF", kImageTypeGif},
                                                           {"JPG", kImageTypeJpg},
                                                           {"PNG", kImageTypePng},
                                                           {"XPM", kImageTypeXpm}}};

} // namespace

std::string ImageFileExtension(const std::string& fileName) {
    size_t nameStart = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "a.d/file" gives an empty result;
    // only '/' separates components.
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) {
        return std::string();
    }
    return fileName.substr(dot + 1);
}

int ImageTypeFromExtension(const std::string& extension) {
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The table must stay sorted for lower_bound, which finds the first entry not less than the
    // key.
    auto found = std::lower_bound(
        kExtensionTypes.begin(), kExtensionTypes.end(), upper,
        [](const ExtensionType& entry, const std::string& key) { return entry.extension < key; });
    // The exact compare is still needed: "JPEG" lands on "JPG" and gives kImageTypeNone.
    return found != kExtensionTypes.end() && found->extension == upper ? found->type
                                                                       : kImageTypeNone;
}
