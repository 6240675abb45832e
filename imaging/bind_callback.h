#pragma once

#include "platform/http_transfer.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What a download does when a server wants a login. It lives on the stack of the thread that
// downloads and answers each 401 in turn: first the camera's stored login pairs, but only for
// the origin of the camera's address; then a login the user typed for the asking origin earlier
// in this run; then the user, once per download. Logins are never logged or written anywhere.
class CBindCallback {
public:
    // The camera's download. deviceUrl: the camera's "Device Name"; logins: its stored pairs in
    // order, clear text. mayAskUser false after the user cancelled for this camera.
    CBindCallback(const std::atomic<bool>& cancel, const std::string& deviceUrl,
                  std::vector<qm::HttpCredentials> logins, bool mayAskUser);
    // The viewer's downloads: no stored logins.
    explicit CBindCallback(const std::atomic<bool>& cancel);

    // The login for a 401 from origin; false when none is left to try.
    bool Authenticate(const std::string& origin, const std::string& realm,
                      qm::HttpCredentials& login);
    // The user was asked and chose Cancel.
    bool UserCancelled() const { return m_userCancelled; }

    // One GET, into wherever the caller keeps the body.
    using Get = std::function<qm::HttpTransferResult(const qm::HttpTransfer&)>;
    // GETs transfer.url through get, answering each 401 through Authenticate with a new request
    // to the address that asked, until an answer is not 401 or no login is left.
    qm::HttpTransferResult Download(qm::HttpTransfer transfer, const Get& get);

    // Forgets the logins typed in this run (tests).
    static void ForgetTypedLogins();

private:
    const std::atomic<bool>& m_cancel;
    std::string m_deviceOrigin;
    std::vector<qm::HttpCredentials> m_logins;
    std::size_t m_nextLogin = 0;
    bool m_mayAskUser;
    bool m_triedTyped = false;
    bool m_asked = false;
    bool m_userCancelled = false;
};
