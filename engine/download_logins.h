#pragma once

#include "platform/http_transfer.h"

#include <string>
#include <vector>

class CIniFile;

// The download logins of a camera in the order they are tried: the settings' pair first (the
// camera file's "DownloadUser1"/"DownloadPassword1" as last edited), then "DownloadUser2",
// "DownloadPassword2" and on from section "Capture Settings" of the camera file, passwords
// unscrambled, up to the first number without a user name.
std::vector<qm::HttpCredentials> ReadDownloadLogins(const std::string& user1,
                                                    const std::string& password1,
                                                    const CIniFile& cameraFile);
