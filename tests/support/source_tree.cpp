/*
 * Lists and reads the project's C++ sources below SourceDir.
 */
#include "support/source_tree.h"

#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qm::test {

std::vector<std::filesystem::path> SourceFiles(const std::vector<std::string>& folders) {
    const std::filesystem::path top = SourceDir();
    std::vector<std::filesystem::path> files;
    for (const std::string& folder : folders) {
        // A folder that does not exist adds nothing, so the directory iterator never throws for
        // it.
        if (!std::filesystem::is_directory(top / folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
                files.push_back(std::filesystem::relative(entry.path(), top));
            }
        }
    }
    // Sorting makes the order independent of the file system's directory order.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadSourceFile(const std::filesystem::path& relativePath) {
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives a null rdbuf, and
    // the text stays empty.
    std::ifstream file(SourceDir() / relativePath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace qm::test
