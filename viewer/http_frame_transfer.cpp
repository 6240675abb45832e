#include "viewer/http_frame_transfer.h"

#include "platform/string_table.h"
#include "platform/user_services.h"
#include "viewer/viewer_ids.h"

namespace qm {
namespace {

constexpr char kUserAgent[] = "Orlendis";
constexpr long kStatusOk = 200;
constexpr long kStatusUnauthorized = 401;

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
    std::string text = answer.received
                           ? FormatString(IDS_HTTP_ERROR, std::to_string(answer.status).c_str())
                           : answer.errorText;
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
    if (AskLogin({site, answer.realm}, typed) != IDOK) {
        m_declinedSite = site;
        return false;
    }
    m_declinedSite.clear();
    m_logins[site] = {typed.user, typed.password};
    answer = Transfer(url, fd);
    return answer.received && answer.status == kStatusOk;
}

} // namespace qm
