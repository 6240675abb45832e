/*
 * Parses FTP server names into host and port, and uploads through a single libcurl easy handle
 * that Connect creates and Disconnect frees. Each operation calls Prepare, which resets the
 * handle's options but keeps its open connection and clears m_replies, then sets its own options
 * and calls Perform, which runs the request and turns a failure into m_errorText. The server's
 * reply lines to each request gather in m_replies through KeepReply, and Rename reads them to
 * decide on a second try. Put, Rename, Delete and Holds fail with the IDS_CANNOT_OPEN_URL text
 * until a Connect has succeeded.
 */
#include "netservices/ftp_connection.h"

#include "engine/action_transports.h"
#include "platform/ascii_case.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <vector>

namespace {

// A server that does not answer, or a transfer that stalls, fails its step after this long.
constexpr long kNoAnswerSeconds = kUploadTransferLimit.count();
// With CURLOPT_LOW_SPEED_TIME, a transfer slower than 1 byte a second for kNoAnswerSeconds is
// aborted as timed out.
constexpr long kStalledBytesPerSecond = 1;
// The server's replies that say its disk is full (or the user's share of it used up).
constexpr long kFtpNoRoom = 452;
constexpr long kFtpNoStorage = 552;
// A transfer the server ended on its side after taking the data: it could not store them.
constexpr long kFtpTransferAborted = 426;
// Reply codes from 400 up (4xx and 5xx) are refusals, whose server text is worth showing.
constexpr long kFtpFirstRefusal = 400;
constexpr size_t kLongestReply = 200;

constexpr std::string_view kFtpScheme = "ftp://";

CURL* Handle(void* handle) {
    return static_cast<CURL*>(handle);
}

// Rejects bytes below 0x20 and DEL, so no carriage return or line feed can end a command line
// early or split a log line.
bool IsControlFree(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

int AbortOnStop(void* stopRequested, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the request with CURLE_ABORTED_BY_CALLBACK; it is
    // called only because Prepare sets CURLOPT_NOPROGRESS to 0.
    return static_cast<const std::atomic<bool>*>(stopRequested)->load() ? 1 : 0;
}

// Keeps the server's reply lines ("550 ...") to a request: its own words on a refusal.
size_t KeepReply(char* data, size_t size, size_t count, void* replies) {
    // libcurl hands over one reply line per call, such as "550 Permission denied\r\n", which
    // becomes "550 Permission denied" once the line break is taken off.
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
        IsControlFree(line)) {
        // Enough for a reason; the status pane and the error log take one line.
        line.resize(std::min(line.size(), kLongestReply));
        static_cast<std::vector<std::string>*>(replies)->push_back(line);
    }
    // Anything but the full size would make libcurl fail the request.
    return size * count;
}

// Nothing is downloaded; what libcurl hands over for a file's size goes nowhere.
size_t IgnoreBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

struct CurlList {
    curl_slist* list = nullptr;
    // Frees the command list when SendCommands returns, after the request has used it.
    ~CurlList() { curl_slist_free_all(list); }
};

} // namespace

bool IsFtpServerName(const std::string& serverName) {
    return qm::StartsWithNoCase(serverName, kFtpScheme);
}

BOOL ParseFtpServerName(const std::string& serverName, FtpServerAddress& address) {
    if (!IsFtpServerName(serverName)) {
        return FALSE;
    }
    std::string authority = serverName.substr(kFtpScheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) {
            return FALSE;
        }
        host = authority.substr(1, close - 1);
        std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return FALSE;
            }
            port = rest.substr(1);
        }
    } else if (size_t colon = authority.rfind(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty() || !IsControlFree(host) || host.find_first_of(" []") != std::string::npos) {
        return FALSE;
    }
    int number = 21;
    if (!port.empty()) {
        // At most five digits keep stoi from overflowing; 0 and numbers over 65535 are refused
        // below.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            return FALSE;
        }
        number = std::stoi(port);
        if (number < 1 || number > 65535) {
            return FALSE;
        }
    }
    address.host = host;
    address.port = number;
    return TRUE;
}

CFtpConnection::CFtpConnection(const FtpServerAddress& address, const std::string& user,
                               const std::string& password, const std::string& directory,
                               BOOL passive, const std::atomic<bool>& stopRequested)
    : m_address(address), m_user(user), m_password(password), m_directory(directory),
      m_passive(passive), m_stopRequested(stopRequested) {
    // The directory is given with a trailing separator; only a separator is taken off.
    if (!m_directory.empty() && (m_directory.back() == '/' || m_directory.back() == '\\')) {
        m_directory.pop_back();
    }
}

CFtpConnection::~CFtpConnection() {
    Disconnect();
}

UINT CFtpConnection::Connect() {
    Disconnect();
    m_handle = curl_easy_init();
    if (!m_handle) {
        m_errorText = qm::LoadString(IDS_NO_INTERNET_SESSION);
        return IDS_NO_INTERNET_SESSION;
    }
    Prepare(ServerUrl());
    // With no body, the request only logs in at the server's root; nothing is transferred.
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 1L);
    if (!Perform()) {
        // The handle goes away on failure, so IsConnected turns false and CheckName refuses later
        // operations.
        Disconnect();
        return IDS_CANNOT_OPEN_URL;
    }
    return 0;
}

UINT CFtpConnection::ChangeDirectory() {
    if (m_directory.empty()) {
        return 0;
    }
    if (!IsControlFree(m_directory)) {
        m_errorText = qm::LoadString(IDS_UPLOAD_UNSAFE_NAME);
        // A control byte in the directory is refused before anything is sent.
        return IDS_NO_DESTINATION_DIRECTORY;
    }
    // A request without body on the directory URL makes libcurl change to it, so a missing
    // directory fails here.
    Prepare(DirectoryUrl());
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 1L);
    if (!Perform()) {
        return IDS_NO_DESTINATION_DIRECTORY;
    }
    return 0;
}

void CFtpConnection::Disconnect() {
    if (m_handle) {
        curl_easy_cleanup(Handle(m_handle));
        m_handle = nullptr;
    }
}

bool CFtpConnection::Put(const std::string& localPath, const std::string& remoteName) {
    if (!CheckName(remoteName)) {
        return false;
    }
    // The file is closed on every return by the unique_ptr's fclose deleter.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(localPath.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        m_errorText = localPath + ": " + std::strerror(errno);
        return false;
    }
    Prepare(FileUrl(remoteName));
    curl_easy_setopt(Handle(m_handle), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(Handle(m_handle), CURLOPT_READDATA, file.get());
    // storing makes a 426 reply count as a full disk in Perform.
    if (!Perform(true)) {
        return false;
    }
    // What the server holds now, by its SIZE answer; a server without one is taken at its word.
    curl_off_t sent = 0;
    // The upload size is read before the next request replaces it.
    curl_easy_getinfo(Handle(m_handle), CURLINFO_SIZE_UPLOAD_T, &sent);
    Prepare(FileUrl(remoteName));
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 1L);
    // libcurl leaves -1 here when the server gave no size, which counts as arrived.
    curl_off_t there = -1;
    if (!Perform()) {
        return false;
    }
    curl_easy_getinfo(Handle(m_handle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &there);
    return there < 0 || CheckArrived(remoteName, static_cast<unsigned long long>(sent),
                                     static_cast<unsigned long long>(there));
}

bool CFtpConnection::Rename(const std::string& from, const std::string& to) {
    if (!CheckName(from) || !CheckName(to)) {
        return false;
    }
    // Most servers replace the name in one step, so it always holds a whole file.
    if (SendCommands({"RNFR " + from, "RNTO " + to})) {
        return true;
    }
    // One that refused to replace it took the old name ("350") and then answered RNTO with a
    // refusal (a silent one answered nothing); "*": the name to replace need not exist.
    auto accepted = [](const std::string& reply) { return reply.rfind("350", 0) == 0; };
    // Example: replies "350 Ready" then "553 Name taken" mean a refused replacement and a second
    // try; a "550" to RNFR alone, with no "350", means the source was refused, and no second try
    // is made.
    const bool refused =
        std::any_of(m_replies.begin(), m_replies.end(), accepted) && !accepted(m_replies.back());
    return refused && SendCommands({"*DELE " + to, "RNFR " + from, "RNTO " + to});
}

bool CFtpConnection::Delete(const std::string& remoteName) {
    return CheckName(remoteName) && SendCommands({"DELE " + remoteName});
}

std::optional<bool> CFtpConnection::Holds(const std::string& remoteName) {
    if (!CheckName(remoteName)) {
        return false;
    }
    Prepare(FileUrl(remoteName));
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 1L);
    if (Perform()) {
        return true;
    }
    // Only a file-not-found result says the name is free; any other failure leaves the answer
    // unknown, with m_errorText set by Perform.
    if (m_result == CURLE_REMOTE_FILE_NOT_FOUND) {
        return false;
    }
    return std::nullopt;
}

void CFtpConnection::Prepare(const std::string& url) {
    CURL* curl = Handle(m_handle);
    // Resetting keeps the open connection, so the login is made once.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The reset drops every option, callbacks included, so each one is set again here; only the
    // ftp protocol is allowed.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
    // SINGLECWD makes libcurl send one CWD with the whole directory path rather than one per part.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    if (!m_passive) {
        // "-" selects active mode with the system's default address.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kNoAnswerSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kNoAnswerSeconds);
    // The accept limit covers the server's connection back in active mode, and is given in
    // milliseconds.
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, kNoAnswerSeconds * 1000);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStalledBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kNoAnswerSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortOnStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_stopRequested);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_curlError);
    // Cleared here so that m_replies holds only the lines of the request about to run.
    m_replies.clear();
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &KeepReply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &m_replies);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &IgnoreBody);
}

bool CFtpConnection::Perform(bool storing) {
    m_curlError[0] = '\0';
    const CURLcode result = curl_easy_perform(Handle(m_handle));
    // Kept for Holds, which tells a missing file apart from other failures.
    m_result = result;
    if (result == CURLE_OK) {
        return true;
    }
    long reply = 0;
    // The last reply code is read for the disk-full and refusal cases; it stays 0 when none is
    // known.
    curl_easy_getinfo(Handle(m_handle), CURLINFO_RESPONSE_CODE, &reply);
    const std::string host = m_address.host;
    if (result == CURLE_ABORTED_BY_CALLBACK && m_stopRequested.load()) {
        // Stopped, not refused: there is no reason to tell.
        m_errorText.clear();
    } else if (result == CURLE_LOGIN_DENIED) {
        m_errorText = qm::FormatString(IDS_TRANSFER_LOGIN_REFUSED, host.c_str());
    } else if (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_FTP_ACCEPT_TIMEOUT) {
        m_errorText = qm::FormatString(IDS_TRANSFER_NO_ANSWER, host.c_str(),
                                       static_cast<int>(kNoAnswerSeconds));
    } else if (reply == kFtpNoRoom || reply == kFtpNoStorage ||
               (storing && reply == kFtpTransferAborted)) {
        m_errorText = qm::FormatString(IDS_TRANSFER_DISK_FULL, host.c_str());
    } else if (reply >= kFtpFirstRefusal && !m_replies.empty()) {
        // libcurl's own text would describe its side of the refusal, not the server's reason.
        m_errorText = m_replies.back();
    } else {
        m_errorText = m_curlError[0] ? m_curlError : curl_easy_strerror(result);
    }
    return false;
}

bool CFtpConnection::SendCommands(std::initializer_list<std::string> commands) {
    CurlList list;
    for (const std::string& command : commands) {
        list.list = curl_slist_append(list.list, command.c_str());
    }
    Prepare(DirectoryUrl());
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 1L);
    // POSTQUOTE runs the commands after the change to the directory, and NOBODY keeps any transfer
    // from taking place.
    curl_easy_setopt(Handle(m_handle), CURLOPT_POSTQUOTE, list.list);
    return Perform();
}

std::string CFtpConnection::ServerUrl() const {
    std::string host =
        m_address.host.find(':') == std::string::npos ? m_address.host : "[" + m_address.host + "]";
    return "ftp://" + host + ":" + std::to_string(m_address.port) + "/";
}

std::string CFtpConnection::DirectoryUrl() const {
    std::string url = ServerUrl();
    if (m_directory.empty()) {
        return url;
    }
    // One CWD with the whole directory: an absolute one keeps its leading "/" as "%2F".
    char* escaped = curl_easy_escape(Handle(m_handle), m_directory.c_str(),
                                     static_cast<int>(m_directory.size()));
    url += escaped;
    curl_free(escaped);
    return url + "/";
}

std::string CFtpConnection::FileUrl(const std::string& remoteName) const {
    // The name is escaped too, so a "%" or "#" in it stays part of the name.
    char* escaped =
        curl_easy_escape(Handle(m_handle), remoteName.c_str(), static_cast<int>(remoteName.size()));
    std::string url = DirectoryUrl() + escaped;
    curl_free(escaped);
    return url;
}

bool CFtpConnection::CheckName(const std::string& name) {
    // The handle is checked first, so operations after a failed or missing Connect fail with a
    // message instead of reaching libcurl.
    if (!m_handle) {
        m_errorText = qm::LoadString(IDS_CANNOT_OPEN_URL);
        return false;
    }
    if (!IsSafeRemoteName(name)) {
        m_errorText = qm::LoadString(IDS_UPLOAD_UNSAFE_NAME);
        return false;
    }
    return true;
}
