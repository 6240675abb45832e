#pragma once

#include <filesystem>
#include <system_error>

namespace qm::test {

// The files below folder, in its sub-folders too; 0 when it cannot be read.
inline int CountFiles(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

} // namespace qm::test
