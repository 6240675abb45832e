/*
 * Creates the file with mkstemps in the temporary folder, falling back to /tmp. It keeps the
 * descriptor until WriteAll fills and closes the file, and the destructor unlinks the path.
 */
#include "platform/private_temp_file.h"

#include "platform/write_all.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qm {

PrivateTempFile::PrivateTempFile(const std::string& prefix, const std::string& suffix) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        folder = "/tmp";
    }
    std::string pattern = (folder / (prefix + "XXXXXX" + suffix)).string();
    m_fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (m_fd >= 0) {
        m_path = pattern;
    }
}

PrivateTempFile::~PrivateTempFile() {
    if (m_fd >= 0) {
        close(m_fd);
    }
    if (!m_path.empty()) {
        unlink(m_path.c_str());
    }
}

bool PrivateTempFile::WriteAll(const void* data, std::size_t size) {
    if (m_fd < 0) {
        return false;
    }
    if (!WriteAllBytes(m_fd, data, size)) {
        return false;
    }
    int fd = m_fd;
    // Cleared before close, so the destructor never closes it twice and a second WriteAll returns
    // false.
    m_fd = -1;
    return close(fd) == 0;
}

} // namespace qm
