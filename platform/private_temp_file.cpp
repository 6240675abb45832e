#include "platform/private_temp_file.h"

#include <cerrno>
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
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = write(m_fd, next, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
}

} // namespace qm
