#include "platform/registry_store.h"

#include "platform/atomic_file.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/text_escape.h"
#include "platform/user_services.h"
#include "platform/xdg_folders.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr size_t kReadChunk = 65536;
// The dropped lines a message names; the rest are counted.
constexpr size_t kShownLines = 8;

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct CachedTree {
    FileIdentity identity;
    std::shared_ptr<const RegistryTree> tree;
};

std::mutex g_cacheMutex;
std::map<std::filesystem::path, CachedTree> g_cache;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

LONG ErrorFromErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_WRITE_FAULT;
    }
}

enum class FileState { Missing, Read, Unreadable };

struct FileContents {
    FileState state = FileState::Missing;
    FileIdentity identity;
    std::string text;
};

// With a known identity the text is only read when the file is not that one any more.
FileContents ReadFile(const std::filesystem::path& path, const FileIdentity* known = nullptr) {
    FileContents contents;
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        contents.state = errno == ENOENT ? FileState::Missing : FileState::Unreadable;
        return contents;
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) {
        contents.state = FileState::Unreadable;
        return contents;
    }
    contents.identity = {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    contents.state = FileState::Read;
    if (known && *known == contents.identity) {
        return contents;
    }
    char buffer[kReadChunk];
    for (;;) {
        ssize_t count = read(fd.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            contents.state = FileState::Unreadable;
            return contents;
        }
        if (count == 0) {
            return contents;
        }
        contents.text.append(buffer, static_cast<size_t>(count));
    }
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// A settings file that could not be read whole: what was left out, and where the whole file was
// kept (empty when it could not be kept, with the reason).
struct Damage {
    std::filesystem::path file;
    FileIdentity identity;
    RegistryTextDamage what;
    std::filesystem::path keptAs;
    LONG keepError = ERROR_SUCCESS;
};

std::mutex g_reportedMutex;
std::vector<std::pair<std::filesystem::path, FileIdentity>> g_reported;

// Each damaged file is told of once, however often it is read before it is repaired.
void Report(const std::optional<Damage>& damage) {
    if (!damage) {
        return;
    }
    {
        std::lock_guard lock(g_reportedMutex);
        const std::pair<std::filesystem::path, FileIdentity> seen{damage->file, damage->identity};
        if (std::find(g_reported.begin(), g_reported.end(), seen) != g_reported.end()) {
            return;
        }
        g_reported.push_back(seen);
    }
    const std::string what =
        damage->what.empty
            ? LoadString(IDS_SETTINGS_EMPTY)
            : FormatString(IDS_SETTINGS_LINES_DROPPED,
                           ShownLines(damage->what.droppedLines, kShownLines).c_str());
    const std::string text =
        damage->keptAs.empty()
            ? FormatString(IDS_SETTINGS_DAMAGED_NOT_KEPT, damage->file.c_str(), what.c_str(),
                           RegistryStore::DescribeError(damage->keepError).c_str())
            : FormatString(IDS_SETTINGS_DAMAGED, damage->file.c_str(), what.c_str(),
                           damage->keptAs.c_str());
    // Read first by the start-up, which must not wait for anyone.
    ShowNotice("settings damaged", {}, text);
}

struct LoadResult {
    LONG error = ERROR_SUCCESS;
    RegistryTree tree;
    std::optional<Damage> damage;
};

LONG ReplaceFileWithText(const std::filesystem::path& path, const std::string& text) {
    int error = ReplaceFileAtomically(path, text);
    return error == 0 ? ERROR_SUCCESS : ErrorFromErrno(error);
}

// Runs with the file lock held, so that a damaged file is set aside and repaired exactly once:
// the whole file is kept beside it, and the file then holds what could be read of it. A file
// that cannot be kept is never written over.
LoadResult LoadLocked(const std::filesystem::path& path) {
    LoadResult result;
    FileContents contents = ReadFile(path);
    if (contents.state == FileState::Unreadable) {
        result.error = ERROR_ACCESS_DENIED;
        return result;
    }
    if (contents.state == FileState::Missing) {
        return result;
    }
    ParsedRegistryText parsed = RegistryTree::Parse(contents.text);
    result.tree = std::move(parsed.tree);
    if (!parsed.damage.Any()) {
        return result;
    }
    Damage damage{path, contents.identity, std::move(parsed.damage), {}, ERROR_SUCCESS};
    std::filesystem::path keptAs = path;
    keptAs += ".damaged-" + TimeStamp() + "-" + std::to_string(getpid());
    damage.keepError = ReplaceFileWithText(keptAs, contents.text);
    if (damage.keepError == ERROR_SUCCESS) {
        damage.keptAs = keptAs;
        ReplaceFileWithText(path, result.tree.ToText());
    } else {
        result.error = damage.keepError;
    }
    result.damage = std::move(damage);
    return result;
}

// Runs work with the exclusive lock on the store file's companion lock file.
LONG WithFileLock(const std::filesystem::path& path, const std::function<LONG()>& work) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return ErrorFromErrno(error.value());
    }
    chmod(path.parent_path().c_str(), kPrivateFolder);
    std::filesystem::path lockPath = path;
    lockPath += ".lock";
    FileDescriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0) {
        return ErrorFromErrno(errno);
    }
    while (flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return ErrorFromErrno(errno);
        }
    }
    return work();
}

} // namespace

std::filesystem::path RegistryStore::FilePath(RegistryRoot root) {
    const char* name = "current_user.settings";
    if (root == RegistryRoot::LocalMachine) {
        name = "local_machine.settings";
    } else if (root == RegistryRoot::ClassesRoot) {
        name = "classes_root.settings";
    }
    return XdgConfigHome() / "quillmere" / name;
}

std::shared_ptr<const RegistryTree> RegistryStore::Read(RegistryRoot root) {
    std::filesystem::path path = FilePath(root);
    std::optional<CachedTree> cached;
    {
        std::lock_guard lock(g_cacheMutex);
        auto found = g_cache.find(path);
        if (found != g_cache.end()) {
            cached = found->second;
        }
    }
    FileContents contents = ReadFile(path, cached ? &cached->identity : nullptr);
    if (contents.state != FileState::Read) {
        return std::make_shared<const RegistryTree>();
    }
    if (cached && cached->identity == contents.identity) {
        return cached->tree;
    }
    ParsedRegistryText parsed = RegistryTree::Parse(contents.text);
    std::optional<Damage> damage;
    if (parsed.damage.Any()) {
        // Kept aside and repaired under the lock. Where the lock cannot be had (a read-only
        // folder without its lock file), the file stays as it is and the program goes on with
        // what could be read of it.
        LoadResult load;
        const LONG locked = WithFileLock(path, [&] {
            load = LoadLocked(path);
            return ERROR_SUCCESS;
        });
        if (locked != ERROR_SUCCESS) {
            load.damage = Damage{path, contents.identity, parsed.damage, {}, locked};
        } else {
            parsed.tree = std::move(load.tree);
        }
        damage = std::move(load.damage);
    }
    auto tree = std::make_shared<const RegistryTree>(std::move(parsed.tree));
    {
        std::lock_guard lock(g_cacheMutex);
        g_cache[path] = CachedTree{contents.identity, tree};
    }
    Report(damage);
    return tree;
}

LONG RegistryStore::Change(RegistryRoot root, const std::function<LONG(RegistryTree&)>& change) {
    std::filesystem::path path = FilePath(root);
    std::optional<Damage> damage;
    LONG result = WithFileLock(path, [&] {
        LoadResult load = LoadLocked(path);
        damage = load.damage;
        if (load.error != ERROR_SUCCESS) {
            return load.error;
        }
        LONG error = change(load.tree);
        return error != ERROR_SUCCESS ? error : ReplaceFileWithText(path, load.tree.ToText());
    });
    Report(damage);
    return result;
}

LONG RegistryStore::CheckWritable(RegistryRoot root) {
    return Change(root, [](RegistryTree&) { return ERROR_SUCCESS; });
}

std::string RegistryStore::DescribeError(LONG error) {
    UINT reason = IDS_SETTINGS_WRITE_FAILED;
    if (error == ERROR_ACCESS_DENIED) {
        reason = IDS_SETTINGS_READ_ONLY;
    } else if (error == ERROR_DISK_FULL) {
        reason = IDS_SETTINGS_DISK_FULL;
    }
    return FormatString(reason, FilePath(RegistryRoot::CurrentUser).parent_path().c_str());
}

} // namespace qm
