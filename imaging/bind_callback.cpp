/*
 * Keeps a process-wide map of the logins the user typed, keyed by origin and guarded by a mutex,
 * and uses it to answer each 401 a download gets. Authenticate tries, in order, the device's
 * stored pairs (only for the device's own origin), then the typed login for the asking origin
 * (once per callback), then the user (once per callback). Download loops GETs, retrying at the
 * address that answered 401 with the login that Authenticate filled. Typed logins last for the run
 * unless ForgetTypedLogins clears them.
 */
#include "imaging/bind_callback.h"

#include "platform/user_services.h"

#include <map>
#include <mutex>

namespace {

// Logins the user typed, by origin, for the rest of the run.
std::mutex g_typedMutex;
// The map is made on first use; callers must hold g_typedMutex while they touch it.
std::map<std::string, qm::HttpCredentials>& TypedLogins() {
    static std::map<std::string, qm::HttpCredentials> logins;
    return logins;
}

bool FindTypedLogin(const std::string& origin, qm::HttpCredentials& login) {
    std::lock_guard lock(g_typedMutex);
    auto found = TypedLogins().find(origin);
    if (found == TypedLogins().end()) {
        return false;
    }
    login = found->second;
    return true;
}

void KeepTypedLogin(const std::string& origin, const qm::HttpCredentials& login) {
    std::lock_guard lock(g_typedMutex);
    // A new login for the same origin replaces the earlier one.
    TypedLogins()[origin] = login;
}

// A server that keeps answering 401 to every login still ends the download.
constexpr int kMaxLoginRounds = 64;

} // namespace

CBindCallback::CBindCallback(const std::atomic<bool>& cancel, const std::string& deviceUrl,
                             std::vector<qm::HttpCredentials> logins, bool mayAskUser)
    : m_cancel(cancel), m_deviceOrigin(qm::HttpOrigin(deviceUrl)), m_logins(std::move(logins)),
      m_mayAskUser(mayAskUser) {}

CBindCallback::CBindCallback(const std::atomic<bool>& cancel)
    : m_cancel(cancel), m_mayAskUser(true) {}

bool CBindCallback::Authenticate(const std::string& origin, const std::string& realm,
                                 qm::HttpCredentials& login) {
    // With no origin or a cancelled download there is no login, so the loop in Download returns
    // the 401.
    if (origin.empty() || m_cancel.load()) {
        return false;
    }
    // Stored pairs go only to the camera's own origin, so a redirect to another server never
    // receives them; each 401 uses up one pair.
    if (origin == m_deviceOrigin && m_nextLogin < m_logins.size()) {
        login = m_logins[m_nextLogin++];
        return true;
    }
    // The typed login is tried at most once; if it is refused, the next 401 falls through to
    // asking the user.
    if (!m_triedTyped) {
        m_triedTyped = true;
        if (FindTypedLogin(origin, login)) {
            return true;
        }
    }
    if (m_asked || !m_mayAskUser) {
        return false;
    }
    m_asked = true;
    qm::LoginAnswer answer;
    // Any answer other than IDOK counts as a cancel, and UserCancelled then reports it.
    if (qm::AskLogin({origin, realm, &m_cancel}, answer) != qm::IDOK) {
        m_userCancelled = true;
        return false;
    }
    login = {answer.user, answer.password};
    // Kept so later downloads in this run try it before asking again.
    KeepTypedLogin(origin, login);
    return true;
}

qm::HttpTransferResult CBindCallback::Download(qm::HttpTransfer transfer, const Get& get) {
    transfer.cancel = &m_cancel;
    qm::HttpCredentials login;
    // Round 0 is the first GET, so at most kMaxLoginRounds + 1 requests are made, and the last 401
    // comes back as the result.
    for (int round = 0;; ++round) {
        qm::HttpTransferResult result = get(transfer);
        if (!result.received || result.status != 401 || round == kMaxLoginRounds ||
            !Authenticate(qm::HttpOrigin(result.lastUrl), result.realm, login)) {
            return result;
        }
        transfer.url = result.lastUrl;
        // login is declared outside the loop, so this pointer stays valid for the next call to
        // get.
        transfer.credentials = &login;
    }
}

void CBindCallback::ForgetTypedLogins() {
    std::lock_guard lock(g_typedMutex);
    TypedLogins().clear();
}
