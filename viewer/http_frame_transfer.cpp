#include "viewer/http_frame_transfer.h"

#include "platform/ascii_case.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "viewer/viewer_ids.h"

#include <cctype>
#include <string_view>

namespace qm {
namespace {

constexpr char kUserAgent[] = "Orlendis";
constexpr long kStatusOk = 200;
constexpr long kStatusUnauthorized = 401;
constexpr long kStatusNotFound = 404;
constexpr std::string_view kCameraPrefix = "/Doc$";

// What kept the server from answering, with the host and port it was asked at.
std::string NoAnswerText(const std::string& url, const HttpTransferResult& answer) {
    std::string origin = HttpOrigin(url);
    origin.erase(0, origin.find("://") + 3);
    const size_t colon = origin.rfind(':');
    const std::string host = origin.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : origin.substr(colon + 1);
    switch (NoAnswerReason(answer)) {
    case HttpNoAnswer::kUnknownHost:
        return FormatString(IDS_UNKNOWN_HOST, host.c_str());
    case HttpNoAnswer::kRefused:
        return FormatString(IDS_NOTHING_ANSWERS, host.c_str(), port.c_str());
    case HttpNoAnswer::kTimedOut:
        return FormatString(IDS_NO_ANSWER_IN_TIME, host.c_str(), port.c_str());
    case HttpNoAnswer::kOther:
        break;
    }
    return LoadString(IDS_COULD_NOT_OPEN_URL);
}

// The camera number of a frame address ("/Doc$N/live.jpg"); 0 when it names none.
int CameraNumberOf(const std::string& url) {
    const size_t prefix = url.find(kCameraPrefix);
    int number = 0;
    for (size_t at = prefix == std::string::npos ? url.size() : prefix + kCameraPrefix.size();
         at < url.size() && std::isdigit(static_cast<unsigned char>(url[at])) && number < 100000;
         ++at) {
        number = number * 10 + (url[at] - '0');
    }
    return number;
}

// The server's own words in a plain-text body, on one line; empty when it gave none.
std::string ReasonOf(const HttpTransferResult& answer) {
    if (!StartsWithNoCase(answer.contentType, "text/plain")) {
        return {};
    }
    std::string reason;
    for (unsigned char c : answer.otherBody) {
        reason += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    const size_t start = reason.find_first_not_of(' ');
    return start == std::string::npos
               ? std::string()
               : reason.substr(start, reason.find_last_not_of(' ') + 1 - start);
}

// Why the server gave no picture although it answered. Quillmere answers 404 with its reason for
// an open camera that has no picture, and without one for a number that names no open camera.
std::string StatusText(const std::string& url, const HttpTransferResult& answer) {
    const int camera = CameraNumberOf(url);
    if (answer.status == kStatusNotFound && camera > 0) {
        const std::string reason = ReasonOf(answer);
        return reason.empty() ? FormatString(IDS_NO_SUCH_CAMERA, camera) : reason;
    }
    return FormatString(IDS_HTTP_ERROR, std::to_string(answer.status).c_str());
}

} // namespace

HttpFrameTransfer::HttpFrameTransfer(TransferLimits limits) : m_limits(limits) {}

void HttpFrameTransfer::Wake() {
    m_cancel = true;
}

HttpTransferResult HttpFrameTransfer::Transfer(const std::string& url, int fd) const {
    HttpTransfer transfer;
    transfer.url = url;
    transfer.userAgent = kUserAgent;
    transfer.maxRedirects = kMaxRedirects;
    transfer.limits = m_limits;
    transfer.cancel = &m_cancel;
    auto login = m_logins.find(HttpOrigin(url));
    if (login != m_logins.end()) {
        transfer.credentials = &login->second;
    }
    return TransferToFile(transfer, fd);
}

FetchResult HttpFrameTransfer::Fetch(const std::string& url, int fd) {
    HttpTransferResult answer = Transfer(url, fd);
    if (answer.received && answer.status == kStatusOk) {
        return {true, {}};
    }
    if (answer.status == 0) {
        // No answer at all: the address could not be opened; there is nothing to try again.
        return {false, answer.cancelled ? std::string() : NoAnswerText(url, answer)};
    }
    std::string text = answer.received ? StatusText(url, answer) : answer.errorText;
    // A picture that came cut or too large would come the same way again.
    if (answer.status == kStatusOk) {
        return {false, text};
    }
    if (!m_cancel && Download(url, fd)) {
        return {true, {}};
    }
    return {false, text};
}

bool HttpFrameTransfer::Download(const std::string& url, int fd) {
    HttpTransferResult answer = Transfer(url, fd);
    if (answer.status != kStatusUnauthorized || m_cancel) {
        return answer.received && answer.status == kStatusOk;
    }
    std::string site = HttpOrigin(url);
    if (site == m_declinedSite) {
        return false;
    }
    LoginAnswer typed;
    if (AskLogin({site, answer.realm, &m_cancel}, typed) != IDOK) {
        m_declinedSite = site;
        return false;
    }
    m_declinedSite.clear();
    m_logins[site] = {typed.user, typed.password};
    answer = Transfer(url, fd);
    return answer.received && answer.status == kStatusOk;
}

} // namespace qm
