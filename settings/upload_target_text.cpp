/*
 * Classifies and rewrites upload server and directory texts as the upload page's radios switch
 * between FTP, LAN and local targets.
 */
#include "settings/upload_target_text.h"

#include <algorithm>
#include <strings.h>

namespace {

constexpr char kFtpPrefix[] = "ftp://";
constexpr size_t kFtpPrefixLength = sizeof kFtpPrefix - 1;

std::string WithoutFtpPrefix(const std::string& server) {
    return IsFtpName(server) ? server.substr(kFtpPrefixLength) : server;
}

} // namespace

bool IsFtpName(const std::string& server) {
    return server.size() >= kFtpPrefixLength &&
           strncasecmp(server.c_str(), kFtpPrefix, kFtpPrefixLength) == 0;
}

UploadConnection ConnectionOf(const std::string& server, const NetworkFolderTest& isNetwork) {
    if (IsFtpName(server)) {
        return UploadConnection::kFtp;
    }
    if (!server.empty() && server.front() == '/') {
        // With an empty test, every absolute folder counts as local.
        return isNetwork && isNetwork(server) ? UploadConnection::kLan : UploadConnection::kLocal;
    }
    return UploadConnection::kNone;
}

std::string AsFtpServer(const std::string& server) {
    if (IsFtpName(server)) {
        return server;
    }
    // A local folder ("/mnt/pictures") names no host: the user types one after "ftp://".
    if (server.size() >= 1 && server[0] == '/' && (server.size() == 1 || server[1] != '/')) {
        return kFtpPrefix;
    }
    // What follows "ftp://" is a host: a drive ("c:") and the separators in front of a share
    // name ("\\srv\share") are no part of one.
    size_t start = server.size() >= 2 && server[1] == ':' ? 2 : 0;
    start = server.find_first_not_of("/\\", start);
    return kFtpPrefix + (start == std::string::npos ? std::string() : server.substr(start));
}

std::string AsFolderServer(const std::string& server) {
    std::string folder = WithoutFtpPrefix(server);
    if (folder.empty() || folder.front() != '/') {
        folder.insert(0, "/");
    }
    return folder;
}

void NormalizeUploadTarget(std::string& server, std::string& directory,
                           const NetworkFolderTest& isNetwork) {
    // Windows names and empty text stop here, and their directory is left untouched too.
    if (ConnectionOf(server, isNetwork) == UploadConnection::kNone) {
        return;
    }
    // For example, "a\b" becomes "a/b/".
    std::replace(directory.begin(), directory.end(), '\\', '/');
    if (!directory.empty() && directory.back() != '/') {
        directory += '/';
    }
    std::replace(server.begin(), server.end(), '\\', '/');
}

std::string StoredDestinationName(const std::string& name) {
    // Only the first separator counts: "a/b/c" gives "b/c".
    const size_t separator = name.find_first_of("/\\");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}
