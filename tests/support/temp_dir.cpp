/*
 * Makes unique temporary folders and gives the test process its own HOME.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace qm::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place and creates the folder with only the owner's rights; errno
    // gives the reason when it fails.
    if (!mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The owner gets full rights back first, so a folder a test made read-only can still be
    // emptied; errors are ignored, so the destructor never throws.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void UseTemporaryHome() {
    // Made on the first call, shared by later calls and removed at process exit.
    static TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Path() / ".local/share").c_str(), 1);
}

std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("QM_SOURCE_DIR")) {
        return dir;
    }
    throw std::runtime_error("QM_SOURCE_DIR is not set");
}

} // namespace qm::test
