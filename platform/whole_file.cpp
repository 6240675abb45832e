#include "platform/whole_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

BOOL ReadFileBytes(const std::string& path, std::string& bytes) {
    std::error_code error;
    auto length = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file) {
        return FALSE;
    }
    // As much as the file held when asked: a file that grows, or a device without a length,
    // cannot make the read run on.
    bytes.assign(length, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.empty()) {
        return FALSE;
    }
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return TRUE;
}

BOOL ReadTextFile(const std::string& path, std::string& text) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        return FALSE;
    }
    text.clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') {
            text += bytes[i];
        }
    }
    return TRUE;
}
