/*
 * Checks folders by asking the file system itself. The write check climbs from the typed folder to
 * the nearest one that exists and proves that folder writable by making and deleting a temporary
 * file. The read check stats the folder and asks access(). Both answer through Problem, which
 * joins a name with the system's error text.
 */
#include "platform/folder_access.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Problem(const std::string& folder, int error) {
    char buffer[256];
    return folder + ": " + strerror_r(error, buffer, sizeof buffer);
}

// "a/b" gives "a", "/a" gives "/", and "a", with no slash, gives ".".
std::string Parent(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : folder.substr(0, slash);
}

} // namespace

std::string FolderWriteProblem(const std::string& typed) {
    // Trailing slashes are cut, so "/data//" becomes "/data", while "///" keeps a single "/".
    const size_t end = typed.find_last_not_of('/');
    // The user knows the folder typed, not the one above it that was tried.
    const std::string named =
        typed.empty() ? std::string(".") : typed.substr(0, end == std::string::npos ? 1 : end + 1);
    std::string folder = named;
    struct stat info {};
    // Only ENOENT climbs; "/" and "." stop the climb because each is its own parent.
    while (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || folder == "/" || folder == ".") {
            return Problem(named, errno);
        }
        folder = Parent(folder);
    }
    if (!S_ISDIR(info.st_mode)) {
        return Problem(named, ENOTDIR);
    }
    // At the root the prefix is empty, giving "/.qm-write-test-XXXXXX" rather than a double slash.
    std::string trial = (folder == "/" ? std::string() : folder) + "/.qm-write-test-XXXXXX";
    const int file = mkstemp(trial.data());
    if (file < 0) {
        return Problem(named, errno);
    }
    close(file);
    unlink(trial.c_str());
    return {};
}

std::string FolderReadProblem(const std::string& folder) {
    if (folder.empty()) {
        return Problem("\"\"", ENOENT);
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        return Problem(folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return Problem(folder, ENOTDIR);
    }
    if (access(folder.c_str(), R_OK | X_OK) != 0) {
        return Problem(folder, errno);
    }
    return {};
}
