#include "platform/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

constexpr mode_t kDefaultFileMode = 0666;
constexpr mode_t kPrivateFileMode = 0600;
constexpr int kNameAttempts = 100;
// Pictures are hundreds of kilobytes: a larger buffer than stdio's 4 KiB saves most writes.
constexpr std::size_t kWriteBufferSize = 64 * 1024;
constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 6;

bool IsSuffixLetter(char c) {
    return c != 0 && std::strchr(kSuffixLetters, c) != nullptr;
}

// Like mkstemp, but with the mode given, so that the kernel applies the umask as to any new
// file: a finished file gets the mode an ordinary create would have given it, without asking
// for the umask (which cannot be read without changing it, racing with other threads).
int CreateUniqueFile(std::string& pattern, mode_t mode) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kSuffixLetters) - 2);
    const std::size_t suffix = pattern.size() - kSuffixLength;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        for (std::size_t i = suffix; i < pattern.size(); ++i) {
            pattern[i] = kSuffixLetters[pick(random)];
        }
        int fd = open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool LockExclusively(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Creates the temporary file and takes its lock. Between the two a folder scan may have taken
// the unlocked file for a killed writer's and removed it: then a new name is tried. On a file
// system without locks the file stays unlocked; the scan cannot lock it either and leaves it.
int CreateLockedFile(std::string& pattern, mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        int fd = CreateUniqueFile(pattern, mode);
        if (fd < 0 || !LockExclusively(fd)) {
            return fd;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || info.st_nlink > 0) {
            return fd;
        }
        close(fd);
    }
    errno = EEXIST;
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
    std::string pattern = path + "." + std::string(kSuffixLength, 'X');
    int fd = CreateLockedFile(pattern, options.privateToUser ? kPrivateFileMode : kDefaultFileMode);
    if (fd < 0) {
        return;
    }
    m_tempPath = pattern;
    m_lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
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
    if (m_lockFd >= 0) {
        close(m_lockFd);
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
    if (m_lockFd >= 0) {
        close(m_lockFd);
        m_lockFd = -1;
    }
    if (m_options.synced) {
        SyncFolderOf(m_path);
    }
    return true;
}

std::string AtomicFileTarget(const std::string& name) {
    const std::size_t tail = kSuffixLength + 1;
    if (name.size() <= tail || name[name.size() - tail] != '.' ||
        !std::all_of(name.end() - kSuffixLength, name.end(), IsSuffixLetter)) {
        return {};
    }
    return name.substr(0, name.size() - tail);
}

bool RemoveAbandonedAtomicFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // The lock is free once its writer is gone. A writer that finished meanwhile has renamed
    // the file: then the name no longer leads to the file that was locked.
    struct stat locked {};
    struct stat named {};
    const bool abandoned = flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &locked) == 0 &&
                           lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
    const bool removed = abandoned && unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

int ReplaceFileAtomically(const std::filesystem::path& path, const std::string& text) {
    AtomicFile file(path.string(), {.privateToUser = true, .synced = true});
    if (file.Write(text.data(), text.size()) && file.Commit()) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

} // namespace qm
