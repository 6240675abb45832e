/*
 * Keeps the web server's login state: password checks, sessions and the cookie that carries a
 * session token. BeginCheck answers from a remembered keyed digest or the per-address rate limit,
 * and only a Hash answer leads to the costly VerifyHttpPassword, whose result FinishCheck records.
 * CheckPassword runs both halves in a row. AuthorizeClient opens or refreshes the one session of
 * an address, which IsClientAuthorized and EndSession then find by token and address; each of
 * these first drops sessions idle longer than the validity.
 */
#include "netservices/http_login.h"

#include "netservices/http_password.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace {

constexpr size_t kTokenBytes = 16;
constexpr std::uint64_t kCheckWindowMs = 1000;

} // namespace

CHttpLogin::CHttpLogin(std::string passwordHash, DWORD validitySeconds)
    : m_passwordHash(std::move(passwordHash)), m_validity(validitySeconds) {
    // The digest key is random for each instance, so a digest remembered here means nothing to
    // another login, and TakeOverSessions carries only sessions.
    RAND_bytes(m_digestKey.data(), static_cast<int>(m_digestKey.size()));
}

std::uint64_t CHttpLogin::Now() {
    return qm::TickCount() / 1000;
}

void CHttpLogin::DropExpired() {
    std::uint64_t now = Now();
    std::erase_if(m_sessions,
                  [&](const Session& session) { return now - session.lastRequest > m_validity; });
}

CHttpLogin::Session* CHttpLogin::FindSession(const std::string& token, const std::string& address) {
    DropExpired();
    // AuthorizeClient always makes 32-character tokens. Checking the length first lets
    // CRYPTO_memcmp compare buffers of equal size, and an empty or short token matches nothing.
    if (token.size() != kTokenBytes * 2) {
        return nullptr;
    }
    for (Session& session : m_sessions) {
        if (CRYPTO_memcmp(session.token.data(), token.data(), token.size()) == 0 &&
            session.address == address) {
            return &session;
        }
    }
    return nullptr;
}

bool CHttpLogin::IsClientAuthorized(const std::string& token, const std::string& address) {
    Session* session = FindSession(token, address);
    if (session) {
        session->lastRequest = Now();
    }
    return session != nullptr;
}

void CHttpLogin::EndSession(const std::string& token, const std::string& address) {
    if (Session* session = FindSession(token, address)) {
        // session points into m_sessions, so its distance from data() is its index.
        m_sessions.erase(m_sessions.begin() + (session - m_sessions.data()));
    }
}

std::array<unsigned char, 32> CHttpLogin::Digest(const std::string& password) const {
    std::array<unsigned char, 32> digest{};
    unsigned int size = 0;
    HMAC(EVP_sha256(), m_digestKey.data(), static_cast<int>(m_digestKey.size()),
         reinterpret_cast<const unsigned char*>(password.data()), password.size(), digest.data(),
         &size);
    return digest;
}

bool CHttpLogin::MayCheck(const std::string& address) {
    const std::uint64_t now = qm::TickCount();
    // Drops times a full window old, then reports whether fewer than limit remain. With times 0,
    // 400 and 900 and now at 1000, the 0 goes and two remain, under the limit of 3.
    auto hasRoom = [now](std::deque<std::uint64_t>& times, size_t limit) {
        while (!times.empty() && now - times.front() >= kCheckWindowMs) {
            times.pop_front();
        }
        return times.size() < limit;
    };
    // When a new address meets a full table, addresses with no check in the last second are
    // forgotten first. Only if none of them is idle is the first address in map order dropped, and
    // it loses its count.
    if (m_checks.size() >= kMaxThrottledAddresses && !m_checks.contains(address)) {
        for (auto it = m_checks.begin(); it != m_checks.end();) {
            it = hasRoom(it->second, 1) ? m_checks.erase(it) : std::next(it);
        }
        if (m_checks.size() >= kMaxThrottledAddresses) {
            m_checks.erase(m_checks.begin());
        }
    }
    std::deque<std::uint64_t>& fromAddress = m_checks[address];
    if (!hasRoom(fromAddress, kMaxChecksPerSecond)) {
        return false;
    }
    fromAddress.push_back(now);
    return true;
}

CHttpLogin::Check CHttpLogin::CheckPassword(const std::string& password,
                                            const std::string& address) {
    const Check check = BeginCheck(password, address);
    if (check != Check::Hash) {
        return check;
    }
    bool verified = VerifyHttpPassword(m_passwordHash, password);
    FinishCheck(password, verified);
    return verified ? Check::Accepted : Check::Refused;
}

CHttpLogin::Check CHttpLogin::BeginCheck(const std::string& password, const std::string& address) {
    if (!IsEnabled()) {
        return Check::Refused;
    }
    std::array<unsigned char, 32> digest = Digest(password);
    // The remembered digest is compared before the rate limit, so a viewer sending the right
    // password with every frame is accepted even when its address is out of checks.
    if (m_hasVerifiedDigest &&
        CRYPTO_memcmp(digest.data(), m_verifiedDigest.data(), digest.size()) == 0) {
        return Check::Accepted;
    }
    return MayCheck(address) ? Check::Hash : Check::Busy;
}

void CHttpLogin::FinishCheck(const std::string& password, bool verified) {
    // Only a success replaces the remembered digest; a wrong password leaves the last right one in
    // place.
    if (verified) {
        m_verifiedDigest = Digest(password);
        m_hasVerifiedDigest = true;
    }
}

void CHttpLogin::TakeOverSessions(std::vector<Session> sessions) {
    m_sessions = std::move(sessions);
    DropExpired();
}

std::string CHttpLogin::AuthorizeClient(const std::string& address) {
    DropExpired();
    // One session per address: the viewer, which sends the password with every frame and keeps
    // no cookie, then refreshes one record instead of filling the table.
    for (Session& session : m_sessions) {
        if (session.address == address) {
            session.lastRequest = Now();
            return session.token;
        }
    }
    // A full table loses the session with the oldest request, so a new login is never refused.
    if (m_sessions.size() >= kMaxSessions) {
        m_sessions.erase(std::min_element(
            m_sessions.begin(), m_sessions.end(),
            [](const Session& a, const Session& b) { return a.lastRequest < b.lastRequest; }));
    }
    unsigned char bytes[kTokenBytes];
    RAND_bytes(bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += kHex[byte >> 4];
        token += kHex[byte & 15];
    }
    m_sessions.push_back({token, address, Now()});
    return token;
}

// HttpOnly hides the token from page scripts, and SameSite=Strict keeps the browser from sending
// it on requests that other sites start.
std::string CHttpLogin::CookieValue(const std::string& token) {
    return std::string(kCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string CHttpLogin::ExpiredCookieValue() {
    return std::string(kCookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict";
}

std::string CHttpLogin::TokenFromCookieHeader(const std::string& header) {
    const std::string key = std::string(kCookieName) + "=";
    for (size_t start = 0; start < header.size();) {
        // Cookies are split at ';' and the key includes '=', so "a=1; QmSession=abc" gives "abc"
        // while a cookie named "QmSessionX" does not match. The first match wins.
        while (start < header.size() && (header[start] == ' ' || header[start] == ';')) {
            ++start;
        }
        size_t end = header.find(';', start);
        if (end == std::string::npos) {
            end = header.size();
        }
        if (header.compare(start, key.size(), key) == 0) {
            return header.substr(start + key.size(), end - start - key.size());
        }
        start = end;
    }
    return {};
}
