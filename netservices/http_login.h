#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Who may use the web server while a password is set. The right password opens a session: a
// random token sent back as a cookie, valid only from the address that logged in and only while
// requests keep coming within the login validity.
class CHttpLogin {
public:
    static constexpr const char* kCookieName = "QmSession";
    static constexpr size_t kMaxSessions = 256;
    // Hashing a password costs tens of milliseconds, so a client gets only a few guesses a
    // second. There is no such limit for all clients together: a flood from some addresses
    // would then turn away the right password from any other.
    static constexpr size_t kMaxChecksPerSecond = 3;
    static constexpr size_t kMaxThrottledAddresses = 256;

    // passwordHash empty: no login. validitySeconds: how long a session lives without requests.
    CHttpLogin(std::string passwordHash, DWORD validitySeconds);

    bool IsEnabled() const { return !m_passwordHash.empty(); }

    // The session of the token is live and belongs to the address; refreshes it.
    bool IsClientAuthorized(const std::string& token, const std::string& address);

    // The cheap half of a check: Accepted for the password verified before; Refused when there
    // is no login; Busy when the address is out of checks this second (the password was not
    // looked at, so it must not be called wrong); Hash when the password must be compared with
    // GetPasswordHash() (VerifyHttpPassword, which may run on another thread) and the result
    // handed to FinishCheck. A Hash answer counts as a check.
    enum class Check { Accepted, Refused, Busy, Hash };
    Check BeginCheck(const std::string& password, const std::string& address);

    // A password once verified is remembered as a keyed digest, so the viewer sending it with
    // every frame costs one digest, not a new hash. BeginCheck and FinishCheck in one: never
    // Hash.
    Check CheckPassword(const std::string& password, const std::string& address);
    void FinishCheck(const std::string& password, bool verified);
    const std::string& GetPasswordHash() const { return m_passwordHash; }

    // Opens a session for the address, or refreshes the one it has, and returns its token.
    std::string AuthorizeClient(const std::string& address);

    // Ends the session of the token when it belongs to the address.
    void EndSession(const std::string& token, const std::string& address);

    struct Session {
        std::string token;
        std::string address;
        std::uint64_t lastRequest; // seconds on the tick clock
    };
    // The sessions, for a login that takes over from this one (the server made anew with the
    // same password), and taking them over.
    const std::vector<Session>& GetSessions() const { return m_sessions; }
    void TakeOverSessions(std::vector<Session> sessions);

    // The "Set-Cookie" value that hands a token to the browser, and the one that takes it back.
    static std::string CookieValue(const std::string& token);
    static std::string ExpiredCookieValue();

    // The session token in a "Cookie" header, empty when there is none.
    static std::string TokenFromCookieHeader(const std::string& header);

private:
    static std::uint64_t Now();
    Session* FindSession(const std::string& token, const std::string& address);
    std::array<unsigned char, 32> Digest(const std::string& password) const;
    bool MayCheck(const std::string& address);
    void DropExpired();

    std::string m_passwordHash;
    std::uint64_t m_validity;
    std::vector<Session> m_sessions;
    std::array<unsigned char, 32> m_digestKey{};
    bool m_hasVerifiedDigest = false;
    std::array<unsigned char, 32> m_verifiedDigest{};
    std::map<std::string, std::deque<std::uint64_t>> m_checks; // address -> times in ms
};
