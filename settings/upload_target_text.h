#pragma once

#include <functional>
#include <string>

// How the upload page reads and rewrites a camera's upload target. An "ftp://" name (any case)
// is an FTP server; an absolute folder is LAN when it lies on a network file system, else local.
// Anything else, Windows names such as "\\srv\share" or "c:\x" included, is none of them and is
// left as it stands until the user edits it.
enum class UploadConnection { kNone, kFtp, kLan, kLocal };

using NetworkFolderTest = std::function<bool(const std::string& folder)>;

bool IsFtpName(const std::string& server);
UploadConnection ConnectionOf(const std::string& server, const NetworkFolderTest& isNetwork);

// What the FTP radio makes of a name: a drive and leading separators dropped, "ftp://" put in
// front; a local folder names no host and gives "ftp://" alone.
std::string AsFtpServer(const std::string& server);
// What the LAN and local radios make of a name: "ftp://" dropped, a leading "/" put in front.
std::string AsFolderServer(const std::string& server);

// Separators become "/" and a non-empty directory ends in one; a target of none of the three
// kinds is not touched.
void NormalizeUploadTarget(std::string& server, std::string& directory,
                           const NetworkFolderTest& isNetwork);

// The page's file name as stored: everything up to and including its first separator dropped.
std::string StoredDestinationName(const std::string& name);
