/*
 * Finds the user's home, config and data folders. An environment variable counts only when it
 * holds an absolute path; otherwise a default below the home folder is used.
 */
#include "platform/xdg_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace qm {
namespace {

std::filesystem::path AbsoluteFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    // Unset, empty or relative values are ignored, so "config" or "" fall through to the default.
    if (value && value[0] == '/') {
        return value;
    }
    return {};
}

} // namespace

std::filesystem::path HomeFolder() {
    std::filesystem::path home = AbsoluteFromEnvironment("HOME");
    if (!home.empty()) {
        return home;
    }
    // Without a usable HOME, the home folder comes from the password entry of the real user.
    const passwd* user = getpwuid(getuid());
    // The root folder is the last resort, so callers always get a non-empty path.
    return user && user->pw_dir ? std::filesystem::path(user->pw_dir) : std::filesystem::path("/");
}

std::filesystem::path XdgConfigHome() {
    std::filesystem::path folder = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    return folder.empty() ? HomeFolder() / ".config" : folder;
}

std::filesystem::path XdgDataHome() {
    std::filesystem::path folder = AbsoluteFromEnvironment("XDG_DATA_HOME");
    return folder.empty() ? HomeFolder() / ".local" / "share" : folder;
}

} // namespace qm
