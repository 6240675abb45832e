#include "platform/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

constexpr mode_t kDefaultFileMode = 0666;
constexpr mode_t kPrivateFileMode = 0600;
constexpr int kNameAttempts = 100;
// Pictures are hundreds of kilobytes: a larger buffer than stdio's 4 KiB saves most writes.
constexpr std::size_t kWriteBufferSize = 64 * 1024;

// Like mkstemp, but with the mode given, so that the kernel applies the umask as to any new
// file: a finished file gets the mode an ordinary create would have given it, without asking
// for the umask (which cannot be read without changing it, racing with other threads).
int CreateUniqueFile(std::string& pattern, mode_t mode) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    const std::size_t suffix = pattern.size() - 6;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        for (std::size_t i = suffix; i < pattern.size(); ++i) {
            pattern[i] = kLetters[pick(random)];
        }
        int fd = open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void SyncFolder(const std::string& folder) {
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (!FolderSyncBatch::DeferFolderSync(folder)) {
        SyncFolder(folder);
    }
}

thread_local FolderSyncBatch* t_openBatch = nullptr;

} // namespace

FolderSyncBatch::FolderSyncBatch() {
    t_openBatch = this;
}

FolderSyncBatch::~FolderSyncBatch() {
    // With steps left here the owner is leaving by an exception, which it reports; one more
    // from a step could not be.
    try {
        Flush();
    } catch (...) {
    }
    t_openBatch = nullptr;
}

void FolderSyncBatch::Flush() {
    for (const std::string& folder : m_folders) {
        SyncFolder(folder);
    }
    m_folders.clear();
    for (const std::string& path : m_removals) {
        unlink(path.c_str());
    }
    m_removals.clear();
    const std::vector<std::function<void()>> steps = std::move(m_afterSync);
    m_afterSync.clear();
    for (const auto& step : steps) {
        step();
    }
}

void FolderSyncBatch::RemoveAfterSync(const std::string& path) {
    if (t_openBatch) {
        t_openBatch->m_removals.push_back(path);
    } else {
        unlink(path.c_str());
    }
}

void FolderSyncBatch::AfterSync(std::function<void()> step) {
    if (t_openBatch) {
        t_openBatch->m_afterSync.push_back(std::move(step));
    } else {
        step();
    }
}

bool FolderSyncBatch::DeferFolderSync(const std::string& folder) {
    if (!t_openBatch) {
        return false;
    }
    std::vector<std::string>& folders = t_openBatch->m_folders;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(folder);
    }
    return true;
}

AtomicFile::AtomicFile(const std::string& path, AtomicFileOptions options)
    : m_path(path), m_options(options) {
    std::string pattern = path + ".XXXXXX";
    int fd = CreateUniqueFile(pattern, options.privateToUser ? kPrivateFileMode : kDefaultFileMode);
    if (fd < 0) {
        return;
    }
    m_tempPath = pattern;
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        close(fd);
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return;
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, kWriteBufferSize);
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
