/*
 * Collects a camera's download logins in the order they are tried: the given pair when it has a
 * user, then numbered pairs read from the camera file, with passwords unscrambled.
 */
#include "engine/download_logins.h"

#include "engine/ini_file.h"
#include "engine/password_scrambler.h"

namespace {

constexpr const char* kSection = "Capture Settings";
// A damaged file with endless pairs still ends the list.
constexpr int kMaxLogins = 100;

} // namespace

std::vector<qm::HttpCredentials> ReadDownloadLogins(const std::string& user1,
                                                    const std::string& password1,
                                                    const CIniFile& cameraFile) {
    std::vector<qm::HttpCredentials> logins;
    if (!user1.empty()) {
        logins.push_back({user1, password1});
    }
    // Numbering starts at 2 even when user1 is empty and no first pair was added.
    for (int n = 2; n <= kMaxLogins; ++n) {
        std::string user;
        std::string stored;
        // A missing or empty DownloadUserN ends the scan, so pairs numbered after a gap are never
        // read.
        if (!cameraFile.ReadString(kSection, "DownloadUser" + std::to_string(n), user) ||
            user.empty()) {
            break;
        }
        cameraFile.ReadString(kSection, "DownloadPassword" + std::to_string(n), stored);
        logins.push_back({user, UnscramblePassword(stored)});
    }
    return logins;
}
