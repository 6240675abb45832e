#include "viewer/http_frame_transfer.h"

#include "platform/string_table.h"
#include "platform/user_services.h"
#include "viewer/viewer_ids.h"

namespace qm {
namespace {

constexpr char kUserAgent[] = "Orlendis";
constexpr long kStatusOk = 200;
constexpr long kStatusUnauthorized = 401;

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
        std::string text =
            answer.errorText.empty() ? LoadString(IDS_COULD_NOT_OPEN_URL) : answer.errorText;
        return {false, answer.cancelled ? std::string() : text};
    }
    std::string text = answer.received
                           ? FormatString(IDS_HTTP_ERROR, std::to_string(answer.status).c_str())
                           : answer.errorText;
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
