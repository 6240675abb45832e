/*
 * Fetches one http address into a locked local file. DownloadUrlToFile opens and locks the file,
 * runs a UrlDownload and maps its outcome to 0, 1 or 2. UrlDownload::Run makes at most three Fetch
 * calls: the first, one after a 401 login and one after a redirect. Each failure goes through
 * Fail, which shows its text and throws CTearException, and DownloadUrlToFile catches it. All
 * downloads share the limits under g_limitsMutex.
 */
#include "netservices/url_download.h"

#include "engine/app_services.h"
#include "platform/ascii_case.h"
#include "platform/http_transfer.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kHttpOk = 200;
constexpr long kHttpUnauthorized = 401;
// The spinner moves once per block of this many bytes written.
constexpr std::uint64_t kBlockBytes = 4096;
constexpr std::array<const char*, 4> kSpinner = {"/", "|", "\\", "-"};

// Guards g_limits, which SetDownloadLimits writes and each Fetch copies, from any thread.
std::mutex g_limitsMutex;
qm::TransferLimits g_limits = qm::kFileTransferLimits;

bool IsHttpAddress(const std::string& address) {
    return qm::HttpOrigin(address).starts_with("http://");
}

bool IsHttpScheme(const std::string& scheme) {
    return qm::EqualsNoCase(scheme, "http");
}

// 307 and 308 are not followed here: they reach the final status check and fail with 1.
bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303;
}

// One download: its file, its status window and the bytes it has written.
class UrlDownload {
public:
    UrlDownload(const std::string& address, int fd, HWND statusWindow,
                const DownloadControl& control)
        : m_address(address), m_fd(fd), m_statusWindow(statusWindow), m_control(control) {}

    void Run();

private:
    qm::HttpTransferResult Fetch(const std::string& url, const qm::HttpCredentials* login);
    // A transfer error is the internet exception of the download: result 2.
    void CheckReceived(const qm::HttpTransferResult& result);
    // Never returns: the text is shown first, then the exception ends the download.
    void Fail(const std::string& text, int code) {
        ShowDownloadStatus(m_statusWindow, text);
        ThrowTearException(code);
    }

    std::string m_address;
    int m_fd;
    HWND m_statusWindow;
    DownloadControl m_control;
};

qm::HttpTransferResult UrlDownload::Fetch(const std::string& url,
                                          const qm::HttpCredentials* login) {
    qm::HttpTransfer transfer;
    transfer.url = url;
    transfer.userAgent = CAppServices::GetAppTitle();
    transfer.credentials = login;
    {
        std::lock_guard lock(g_limitsMutex);
        transfer.limits = g_limits;
    }
    // A control limit of 0 keeps the shared limit; any other value can only lower it.
    if (m_control.maxBytes != 0) {
        transfer.limits.maxBytes = std::min(transfer.limits.maxBytes, m_control.maxBytes);
    }
    transfer.cancel = m_control.cancel;
    // Counts per Fetch, so each request starts the spinner again at "/".
    std::uint64_t shownBlocks = 0;
    transfer.onWritten = [this, &shownBlocks](std::uint64_t written) {
        if (!m_statusWindow) {
            return;
        }
        // One spinner step per block, however libcurl cut the bytes.
        for (std::uint64_t blocks = (written + kBlockBytes - 1) / kBlockBytes; shownBlocks < blocks;
             ++shownBlocks) {
            ShowDownloadStatus(m_statusWindow, kSpinner[shownBlocks % kSpinner.size()]);
        }
    };
    return qm::TransferToFile(transfer, m_fd);
}

void UrlDownload::CheckReceived(const qm::HttpTransferResult& result) {
    // The code is 2 even before any byte; DownloadUrlToFile turns it into 1 when the file stayed
    // empty.
    if (!result.received) {
        Fail(qm::FormatString(IDS_DOWNLOAD_INTERNET_ERROR, result.errorCode,
                              result.errorText.c_str()),
             2);
    }
}

void UrlDownload::Run() {
    // Checked before any request is made.
    if (!IsHttpAddress(m_address)) {
        Fail(qm::LoadString(IDS_DOWNLOAD_ONLY_HTTP), 1);
    }
    qm::HttpTransferResult result = Fetch(m_address, nullptr);
    CheckReceived(result);
    qm::HttpCredentials login;
    bool typed = false;
    // Only one login is asked for; a second 401 falls through to the final status check and fails
    // with 1.
    if (result.status == kHttpUnauthorized) {
        qm::LoginAnswer answer;
        if (qm::AskLogin({qm::HttpOrigin(m_address), result.realm}, answer) != qm::IDOK) {
            Fail(qm::LoadString(IDS_DOWNLOAD_INVALID_PASSWORD), 1);
        }
        login = {answer.user, answer.password};
        typed = true;
        result = Fetch(m_address, &login);
        CheckReceived(result);
    }
    // Only one redirect is followed: a redirect answer to the redirected request fails at the
    // check below.
    if (IsRedirect(result.status)) {
        if (result.redirectUrl.empty()) {
            Fail(qm::LoadString(IDS_DOWNLOAD_REDIRECT_WITHOUT_LOCATION), 2);
        }
        const std::string target = result.redirectUrl;
        const std::string origin = qm::HttpOrigin(target);
        const std::string::size_type schemeEnd = target.find("://");
        if (schemeEnd == std::string::npos) {
            Fail(qm::LoadString(IDS_DOWNLOAD_REDIRECT_NOT_PARSED), 2);
        }
        if (!IsHttpScheme(target.substr(0, schemeEnd))) {
            Fail(qm::LoadString(IDS_DOWNLOAD_REDIRECT_NOT_HTTP), 2);
        }
        if (origin.empty()) {
            Fail(qm::LoadString(IDS_DOWNLOAD_REDIRECT_NOT_PARSED), 2);
        }
        // A typed login goes only to the server that asked for it.
        const bool sameOrigin = origin == qm::HttpOrigin(m_address);
        // Without a typed login, or for another origin, the request goes without credentials.
        result = Fetch(target, typed && sameOrigin ? &login : nullptr);
        CheckReceived(result);
        if (result.status != kHttpOk) {
            Fail(qm::FormatString(IDS_DOWNLOAD_BAD_STATUS, static_cast<int>(result.status)), 2);
        }
    }
    if (result.status != kHttpOk) {
        Fail(qm::FormatString(IDS_DOWNLOAD_BAD_STATUS, static_cast<int>(result.status)), 1);
    }
}

} // namespace

// Each Fetch copies the limits when it starts, so a download already running uses the new limits
// from its next request on.
void SetDownloadLimits(const qm::TransferLimits& limits) {
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

void ThrowTearException(int code) {
    throw CTearException(code);
}

// The window text "Downloading\nold" with text "|" becomes "Downloading\n|".
void ShowDownloadStatus(HWND statusWindow, const std::string& text) {
    if (!statusWindow) {
        return;
    }
    std::string current;
    qm::SendMessage(statusWindow, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(&current));
    std::string::size_type lineEnd = current.find('\n');
    if (lineEnd != std::string::npos) {
        current.erase(lineEnd + 1);
    }
    current += text;
    qm::SendMessage(statusWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&current));
}

int DownloadUrlToFile(const std::string& address, const std::string& localFile, HWND statusWindow) {
    return DownloadUrlToFile(address, localFile, statusWindow, DownloadControl{});
}

int DownloadUrlToFile(const std::string& address, const std::string& localFile, HWND statusWindow,
                      const DownloadControl& control) {
    // Not shared: a second download into a file in use fails before touching it.
    int fd = ::open(localFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 1;
    }
    // Non-blocking: a file locked by another download gives 1 at once and is neither written nor
    // removed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return 1;
    }
    int result = 0;
    try {
        UrlDownload(address, fd, statusWindow, control).Run();
    } catch (const CTearException& tear) {
        result = tear.m_code;
    }
    // Only a 200 answer's bytes reach the file, so its size is what was written.
    struct stat info {};
    // An empty file counts as failure whatever Run reported.
    const bool written = ::fstat(fd, &info) == 0 && info.st_size > 0;
    if (!written) {
        result = 1;
    }
    // Result 2 keeps the bytes that arrived. The file is removed while still open and locked, then
    // closed.
    if (result == 1) {
        ::unlink(localFile.c_str());
    }
    ::close(fd);
    return result;
}
