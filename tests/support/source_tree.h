#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

// The C++ files (.h, .cpp) below the given folders of the source folder, relative to it, in a
// stable order.
std::vector<std::filesystem::path> SourceFiles(const std::vector<std::string>& folders);

// The whole file, relative to the source folder; empty when it cannot be read.
std::string ReadSourceFile(const std::filesystem::path& relativePath);

} // namespace qm::test
