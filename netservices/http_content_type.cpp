/*
 * Finds a file name's media type by its extension in /etc/mime.types, which is read into a map
 * once, on the first call, and kept for the life of the process. If the table cannot be read the
 * map stays empty and every name gets an empty type.
 */
#include "netservices/http_content_type.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace {

constexpr const char* kMediaTypesFile = "/etc/mime.types";

std::unordered_map<std::string, std::string> LoadMediaTypes() {
    std::unordered_map<std::string, std::string> types;
    std::ifstream in(kMediaTypesFile);
    std::string line;
    while (std::getline(in, line)) {
        // Blank and "#" lines are skipped; each other line is a type followed by any number of
        // extensions.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string type, extension;
        fields >> type;
        while (fields >> extension) {
            // emplace keeps the first type seen, so an extension listed twice takes its earlier
            // line's type; a type with no extensions adds nothing.
            types.emplace(qm::AsciiLower(extension), type);
        }
    }
    return types;
}

} // namespace

std::string GetContentType(const std::string& name) {
    static const std::unordered_map<std::string, std::string> types = LoadMediaTypes();
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension, while "c."
    // looks up the empty extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    auto found = types.find(qm::AsciiLower(name.substr(dot + 1)));
    return found == types.end() ? std::string() : found->second;
}
