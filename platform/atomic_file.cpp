#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

constexpr mode_t kDefaultFileMode = 0666;
constexpr mode_t kFallbackUmask = 022;

// mkstemp makes files only the owner may read; a finished file gets the mode an ordinary create
// would have given it. The umask is read without changing it, which would race with other threads.
mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    return kFallbackUmask;
}

void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const std::string& path, AtomicFileOptions options)
    : m_path(path), m_options(options) {
    std::string pattern = path + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return;
    }
    m_tempPath = pattern;
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        close(fd);
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

AtomicFile::~AtomicFile() {
    if (m_stream) {
        std::fclose(m_stream);
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
    }
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    return m_stream && std::fwrite(data, 1, size, m_stream) == size;
}

bool AtomicFile::Commit() {
    if (!m_stream) {
        return false;
    }
    bool written = std::fflush(m_stream) == 0 && !std::ferror(m_stream) &&
                   (m_options.privateToUser ||
                    fchmod(fileno(m_stream), kDefaultFileMode & ~ProcessUmask()) == 0) &&
                   (!m_options.synced || fsync(fileno(m_stream)) == 0);
    bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (!written || !closed || rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        return false;
    }
    m_tempPath.clear();
    if (m_options.synced) {
        SyncFolderOf(m_path);
    }
    return true;
}

int ReplaceFileAtomically(const std::filesystem::path& path, const std::string& text) {
    AtomicFile file(path.string(), {.privateToUser = true, .synced = true});
    if (file.Write(text.data(), text.size()) && file.Commit()) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

} // namespace qm
