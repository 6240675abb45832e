#pragma once

#include "netservices/upload_target.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

// The address of an FTP server as a server name gives it: "ftp://[user@]host[:port][/path]".
// The path and any user in the name are not used: the login comes from the camera's settings.
struct FtpServerAddress {
    std::string host; // without brackets for an IPv6 address
    int port = 21;
};
// TRUE when the name begins with "ftp://" in any case.
bool IsFtpServerName(const std::string& serverName);
// FALSE when the name holds no usable host or port.
BOOL ParseFtpServerName(const std::string& serverName, FtpServerAddress& address);

// An upload to an FTP server over one libcurl handle, so the login is made once per run and the
// control connection kept. Every step has time limits, and a stop request aborts a transfer.
class CFtpConnection : public CUploadTarget {
public:
    // directory: "" for the login directory; a leading "/" makes it absolute.
    CFtpConnection(const FtpServerAddress& address, const std::string& user,
                   const std::string& password, const std::string& directory, BOOL passive,
                   const std::atomic<bool>& stopRequested);
    ~CFtpConnection() override;
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // Logs in (IDS_CANNOT_OPEN_URL), then changes to the directory
    // (IDS_NO_DESTINATION_DIRECTORY); IDS_NO_INTERNET_SESSION when libcurl cannot start.
    UINT Connect() override;
    const std::string& GetHost() const { return m_address.host; }
    // The directory check, for its own log line.
    UINT ChangeDirectory();
    void Disconnect() override;
    BOOL IsConnected() const override { return m_handle != nullptr; }
    bool Put(const std::string& localPath, const std::string& remoteName) override;
    // RNFR from, RNTO to; where the server will not replace a name already taken, DELE to first.
    bool Rename(const std::string& from, const std::string& to) override;
    bool Delete(const std::string& remoteName) override;
    // By the server's SIZE answer; a server without one is taken to hold the file.
    std::optional<bool> Holds(const std::string& remoteName) override;

private:
    // Sets what every request has: login, mode, time limits, the stop check.
    void Prepare(const std::string& url);
    // Runs the request; false with the error text on failure. storing: the request sends a
    // file, whose refusal by the server after the data means it could not keep them.
    bool Perform(bool storing = false);
    // Sends the commands after changing to the directory, without a transfer.
    bool SendCommands(std::initializer_list<std::string> commands);
    std::string ServerUrl() const;
    std::string DirectoryUrl() const;
    std::string FileUrl(const std::string& remoteName) const;
    bool CheckName(const std::string& name);

    FtpServerAddress m_address;
    std::string m_user;
    std::string m_password;
    std::string m_directory;
    BOOL m_passive;
    const std::atomic<bool>& m_stopRequested;
    void* m_handle = nullptr; // CURL*
    char m_curlError[256] = {};
    int m_result = 0;                   // the last request's CURLcode
    std::vector<std::string> m_replies; // the server's reply lines to it
};
