#pragma once

#include "platform/http_transfer.h"
#include "viewer/frame_transfer.h"

#include <atomic>
#include <map>
#include <string>

namespace qm {

// Fetches the viewer's pictures over HTTP as "Orlendis", following up to five redirects. An
// answer other than 200 is tried once more as a plain download that asks the user for a login
// when the server wants one; what the user types goes only to the site that asked, and a
// site whose question was cancelled is not asked again until another site is asked for.
class HttpFrameTransfer : public FrameTransfer {
public:
    explicit HttpFrameTransfer(TransferLimits limits = kFrameTransferLimits);

    FetchResult Fetch(const std::string& url, int fd) override;
    void Wake() override;

    static constexpr long kMaxRedirects = 5;

private:
    HttpTransferResult Transfer(const std::string& url, int fd) const;
    bool Download(const std::string& url, int fd);

    TransferLimits m_limits;
    std::atomic<bool> m_cancel{false};
    std::map<std::string, HttpCredentials> m_logins; // by origin
    std::string m_declinedSite;
};

} // namespace qm
