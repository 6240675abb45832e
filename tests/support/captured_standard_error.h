#pragma once

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace qm::test {

// Standard error of this process, and so of the programs it starts, goes into a file while this
// lives.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const std::filesystem::path& file)
        : m_saved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CapturedStandardError() {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

private:
    int m_saved;
};

} // namespace qm::test
