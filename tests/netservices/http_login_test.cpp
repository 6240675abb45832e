/*
 * Tests the login bookkeeping behind the web server's password page and the handling of stored
 * password forms. The fixture swaps the tick source for a member the tests advance by hand, so
 * session expiry and the per-second check limit run on a fake clock, and clears it after each
 * test. CHttpLogin checks a password against a stored hash, hands out a token bound to a client
 * address, limits checks per address and caps its session records. HttpPasswordHashFromStored
 * turns older stored forms into hashes and reports when the stored value must be rewritten.
 */
#include "netservices/http_login.h"
#include "netservices/http_password.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>

namespace {

class HttpLogin : public testing::Test {
protected:
    void SetUp() override {
        qm::SetTickSource([this] { return m_now; });
    }
    // An empty function is installed so that the lambda capturing this fixture is not left as the
    // tick source.
    void TearDown() override { qm::SetTickSource({}); }

    std::uint64_t m_now = 1000000;
    // A few iterations keep the tests quick; the count is part of the stored hash.
    std::string m_hash = HashHttpPassword("s3cret", 10);
};

TEST_F(HttpLogin, SessionsAreBoundToTokenAndAddressAndExpire) {
    CHttpLogin login(m_hash, 900);
    ASSERT_EQ(login.CheckPassword("s3cret", "127.0.0.1"), CHttpLogin::Check::Accepted);
    std::string token = login.AuthorizeClient("127.0.0.1");
    EXPECT_EQ(token.size(), 32u);
    EXPECT_TRUE(login.IsClientAuthorized(token, "127.0.0.1"));
    EXPECT_FALSE(login.IsClientAuthorized(token, "127.0.0.2"));
    EXPECT_FALSE(login.IsClientAuthorized("", "127.0.0.1"));
    std::string other = token;
    // Changing one character gives a token of the right length that was never issued.
    other[0] = other[0] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(login.IsClientAuthorized(other, "127.0.0.1"));

    // Ticks are milliseconds, so this lands exactly on the 900-second validity passed to the
    // constructor.
    m_now += 900 * 1000; // a request at the end of the validity keeps the session
    EXPECT_TRUE(login.IsClientAuthorized(token, "127.0.0.1"));
    m_now += 901 * 1000;
    EXPECT_FALSE(login.IsClientAuthorized(token, "127.0.0.1"));
}

// A check turned away for too many guesses says so (Busy), never that the password was wrong;
// guesses from many addresses at once take nothing from another address.
TEST_F(HttpLogin, ChecksAreLimitedPerAddressOnlyAndATurnedAwayCheckIsBusy) {
    using Check = CHttpLogin::Check;
    CHttpLogin login(m_hash, 900);
    // Each wrong guess within the same second uses one of this address's kMaxChecksPerSecond
    // checks; the next check is Busy even with the right password.
    for (size_t i = 0; i < CHttpLogin::kMaxChecksPerSecond; ++i) {
        EXPECT_EQ(login.CheckPassword("wrong", "10.0.0.1"), Check::Refused);
    }
    EXPECT_EQ(login.CheckPassword("wrong", "10.0.0.1"), Check::Busy);
    EXPECT_EQ(login.CheckPassword("s3cret", "10.0.0.1"), Check::Busy) << "not looked at";
    // Twenty other addresses use up their own allowance, yet a fresh address is still accepted, so
    // the limit is kept per address, not shared.
    for (int address = 0; address < 20; ++address) {
        for (size_t i = 0; i < CHttpLogin::kMaxChecksPerSecond; ++i) {
            login.CheckPassword("wrong", "10.2.0." + std::to_string(address));
        }
    }
    EXPECT_EQ(login.CheckPassword("s3cret", "10.3.0.1"), Check::Accepted);
    // Once verified, the right password needs no hash check and so is never turned away.
    EXPECT_EQ(login.CheckPassword("s3cret", "10.0.0.1"), Check::Accepted);
    // One second later on the fake clock the allowance is back, so a wrong guess is looked at and
    // refused again.
    m_now += 1000;
    EXPECT_EQ(login.CheckPassword("wrong", "10.0.0.1"), Check::Refused);
    // With no stored hash, every password is refused.
    CHttpLogin none("", 900);
    EXPECT_EQ(none.CheckPassword("s3cret", "10.0.0.1"), Check::Refused);
}

TEST_F(HttpLogin, OneSessionPerAddressAndRecordsAreCapped) {
    CHttpLogin login(m_hash, 900);
    std::string first = login.AuthorizeClient("10.0.0.1");
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(login.AuthorizeClient("10.0.0.1"), first);
    }
    // Filling kMaxSessions records from other addresses, each one tick later, pushes out the first
    // and oldest record.
    for (size_t i = 0; i < CHttpLogin::kMaxSessions; ++i) {
        m_now += 1000;
        login.AuthorizeClient("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256));
    }
    EXPECT_FALSE(login.IsClientAuthorized(first, "10.0.0.1")) << "the oldest record goes";
}

TEST_F(HttpLogin, CookiesCarryTheToken) {
    EXPECT_EQ(CHttpLogin::CookieValue("abc"), "QmSession=abc; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(CHttpLogin::TokenFromCookieHeader("a=1; QmSession=tok; b=2"), "tok");
    EXPECT_EQ(CHttpLogin::TokenFromCookieHeader("XQmSession=tok"), "");
}

TEST(HttpPassword, StoredFormsBecomeHashes) {
    // Test unscrambler: only values starting with SCR count as scrambled, and the rest of the
    // string is the password.
    const CUnscrambler unscramble = [](const std::string& stored, std::string& password) {
        if (stored.rfind("SCR", 0) != 0) {
            return false;
        }
        password = stored.substr(3);
        return true;
    };
    struct Case {
        const char* stored;
        const char* password;
    };
    for (const Case& c :
         {Case{"SCRpw1", "pw1"}, Case{"PLAIN:pw2", "pw2"}, Case{"clear-text", "clear-text"}}) {
        bool rewrite = false;
        std::string hash = HttpPasswordHashFromStored(c.stored, unscramble, rewrite);
        EXPECT_TRUE(rewrite);
        EXPECT_TRUE(IsHttpPasswordHash(hash));
        EXPECT_TRUE(VerifyHttpPassword(hash, c.password)) << c.stored;
        EXPECT_FALSE(VerifyHttpPassword(hash, std::string(c.password) + "x"));
        bool again = true;
        EXPECT_EQ(HttpPasswordHashFromStored(hash, unscramble, again), hash);
        EXPECT_FALSE(again);
    }
    bool rewrite = true;
    EXPECT_EQ(HttpPasswordHashFromStored("", unscramble, rewrite), "");
    EXPECT_FALSE(rewrite);
    // Hand-made hashes whose second field is zero or very large never verify, even against an
    // empty password.
    EXPECT_FALSE(VerifyHttpPassword("pbkdf2-sha256$0$00$00", ""));
    EXPECT_FALSE(VerifyHttpPassword("pbkdf2-sha256$99999999$00$00", ""));
}

} // namespace
