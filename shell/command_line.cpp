/*
 * Sorts the arguments into switches and one camera file path, resolving a relative path against
 * the start-up folder.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

CCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                              const std::string& currentDir) {
    CCommandLine line;
    // An argument that is an empty string still makes the line non-empty.
    line.empty = arguments.empty();
    for (const std::string& argument : arguments) {
        const std::string lowered = Lowered(argument);
        if (lowered == "/install") {
            line.install = true;
        } else if (lowered == "/deinstall") {
            line.deinstall = true;
        } else if (lowered == "/a") {
            line.autoStart = true;
        } else if (lowered == "/s") {
            line.silent = true;
        } else if (line.fileName.empty() && !argument.empty()) {
            std::filesystem::path path(argument);
            if (path.is_relative()) {
                path = std::filesystem::path(currentDir) / path;
            }
            // Normalisation is lexical only: "/home/u" with "../c.qlm" gives "/home/c.qlm" without
            // touching the disk.
            line.fileName = path.lexically_normal().string();
        }
    }
    return line;
}
