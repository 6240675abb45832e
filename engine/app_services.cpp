/*
 * File and system helpers on POSIX. They report free disk space, make temporary files and read a
 * program's version text from a marker stored in its file. They also create folders, delete folder
 * trees without following symbolic links, and write or remove desktop entries that stand for
 * shortcuts.
 */
#include "engine/app_services.h"

#include "platform/desktop_entry.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kVersionMarker[] = "QuillmereFileVersion=";
// The marker stays in the program file, so other copies of the program can be asked too.
constexpr char kVersionResource[] = "QuillmereFileVersion=1.0.0.0";
// The version text is cut to this many characters, and reading goes on until that many bytes past
// the marker are in hand.
constexpr size_t kMaxVersionLength = 64;
constexpr char kStartupFolder[] = "Startup";
constexpr char kEntryExtension[] = ".desktop";
constexpr char kOpenProgram[] = "xdg-open";

// Compares device and inode, so two different paths to the same file match; false if either stat
// fails.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Reads 64 KiB chunks and returns the text after the first marker, up to a NUL, CR or LF. Returns
// empty when the file cannot be opened or holds no marker.
std::string FindVersionMarker(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string marker = kVersionMarker;
    std::string window;
    std::vector<char> chunk(1 << 16);
    // gcount() also covers the last short read, where read() reports failure but some bytes did
    // arrive.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        window.append(chunk.data(), static_cast<size_t>(in.gcount()));
        size_t found = window.find(marker);
        if (found != std::string::npos) {
            size_t start = found + marker.size();
            while (window.size() < start + kMaxVersionLength &&
                   in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
                window.append(chunk.data(), static_cast<size_t>(in.gcount()));
            }
            // With no terminator found, end is npos and min() clips it to the window's end.
            size_t end = window.find_first_of(std::string("\0\r\n", 3), start);
            return window.substr(start, std::min(end, window.size()) - start)
                .substr(0, kMaxVersionLength);
        }
        // Keep enough of the tail for a marker that straddles two chunks.
        if (window.size() > marker.size()) {
            // The marker is 21 characters long, so a 65,536-character window with no marker is cut
            // down to its last 21 characters.
            window.erase(0, window.size() - marker.size());
        }
    }
    return {};
}

// A name of one component: never a path that could leave the folder it is meant for.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Splits only at runs of whitespace; quote marks stay as ordinary characters.
std::vector<std::string> SplitArguments(const std::string& arguments) {
    std::vector<std::string> split;
    std::istringstream in(arguments);
    for (std::string argument; in >> argument;) {
        split.push_back(argument);
    }
    return split;
}

// Takes ownership of the descriptor and always closes it, through closedir or directly. Names are
// collected before anything is deleted, so the listing is not changed while it is read. Stat does
// not follow links, so a link to a folder counts as a file. Without deleteFiles, folders that
// still hold files fail to be removed and stay.
void DeleteFolderContents(int folder, bool deleteFiles) {
    DIR* listing = fdopendir(folder);
    if (!listing) {
        close(folder);
        return;
    }
    std::vector<std::string> folders, files;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        (S_ISDIR(info.st_mode) ? folders : files).push_back(name);
    }
    for (const std::string& name : folders) {
        int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            // A folder without write permission for its owner could not be emptied.
            fchmod(sub, S_IRWXU);
            DeleteFolderContents(sub, deleteFiles);
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        }
    }
    if (deleteFiles) {
        for (const std::string& name : files) {
            unlinkat(folder, name.c_str(), 0);
        }
    }
    closedir(listing);
}

} // namespace

// sizeof counts the marker's closing NUL, hence the -1, leaving a pointer to the text after the
// '='.
const char* const kProgramFileVersion = kVersionResource + sizeof kVersionMarker - 1;

std::string CAppServices::GetAppDir() {
    return qm::ProgramFolder();
}

// Accepts only absolute paths. On ENOENT it climbs to the nearest existing ancestor, so a folder
// not yet created reports the free space of the filesystem it would be on. Any other error, or
// reaching the root, returns FALSE.
BOOL CAppServices::GetDiskFreeMB(const std::string& path, std::uint64_t& freeMB) {
    if (path.empty() || path.front() != '/') {
        return FALSE;
    }
    std::filesystem::path existing = path;
    struct statvfs info {};
    while (statvfs(existing.c_str(), &info) != 0) {
        if (errno != ENOENT || existing == existing.root_path()) {
            return FALSE;
        }
        existing = existing.parent_path();
    }
    constexpr unsigned kMegabyteShift = 20;
    // The product is taken in 128 bits so it cannot overflow; the shift divides by 1,048,576. For
    // example, 2,000,000 free blocks of 4096 bytes are 8,192,000,000 bytes, which gives 7812 MB.
    freeMB = static_cast<std::uint64_t>(
        (static_cast<unsigned __int128>(info.f_bavail) * info.f_frsize) >> kMegabyteShift);
    return TRUE;
}

// The file is created empty and left in place, and the caller owns it. Returns empty when it
// cannot be created.
std::string CAppServices::GetTempFileName() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        folder = "/tmp";
    }
    std::string name = (folder / "QMXXXXXX").string();
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    close(fd);
    return name;
}

std::string CAppServices::GetFileVersionText(const std::string& path) {
    // For the running program the compiled-in text is returned without reading the file.
    if (SameFile(path, "/proc/self/exe")) {
        return kProgramFileVersion;
    }
    return FindVersionMarker(path);
}

std::string CAppServices::GetAppTitle() {
    return qm::LoadString(IDS_PROGRAM_TITLE);
}

// TRUE when the folder exists afterwards, including when it already did. A bare file name has an
// empty parent, and is_directory fails on it.
BOOL CAppServices::CreateFolderPath(const std::string& path, bool pathEndsWithFile) {
    std::filesystem::path folder = path;
    if (pathEndsWithFile) {
        folder = folder.parent_path();
    }
    std::error_code error;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
    }
    return std::filesystem::is_directory(folder, error);
}

void CAppServices::DeleteFolderTree(const std::string& path, bool deleteFiles) {
    if (path.empty()) {
        return;
    }
    // O_NOFOLLOW leaves a symbolic link at path untouched.
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    DeleteFolderContents(folder, deleteFiles);
    // Succeeds only if the contents were all removed.
    rmdir(path.c_str());
}

// Three modes. With both target and link name empty, the whole entries folder is deleted. With
// only the target empty, one entry is removed. Otherwise the entry is written.
BOOL CAppServices::UpdateShortcut(const std::string& folder, const std::string& linkName,
                                  const std::string& target, const std::string& arguments,
                                  const std::string& opensType) {
    if (!IsPlainName(folder)) {
        return FALSE;
    }
    bool startup = folder == kStartupFolder;
    std::filesystem::path entries =
        startup ? qm::AutostartFolder() : qm::ApplicationsFolder() / folder;
    if (target.empty() && linkName.empty()) {
        // The autostart folder itself is never removed this way.
        if (startup || !std::filesystem::is_directory(entries)) {
            return FALSE;
        }
        DeleteFolderTree(entries.string(), true);
        return TRUE;
    }
    if (!IsPlainName(linkName)) {
        return FALSE;
    }
    std::filesystem::path entry = entries / (linkName + kEntryExtension);
    if (target.empty()) {
        std::error_code error;
        // FALSE also when the entry was not there.
        return std::filesystem::remove(entry, error);
    }
    if (!CreateFolderPath(entries.string(), false)) {
        return FALSE;
    }
    // A document (the manual, the readme) opens in the program the desktop chooses for it.
    std::vector<std::string> command;
    // A target that is not executable, or is a folder, is given to xdg-open instead.
    if (access(target.c_str(), X_OK) != 0 || std::filesystem::is_directory(target)) {
        command.push_back(kOpenProgram);
    }
    command.push_back(target);
    for (std::string& argument : SplitArguments(arguments)) {
        command.push_back(std::move(argument));
    }
    return qm::WriteDesktopEntry(entry, linkName, command, opensType);
}
