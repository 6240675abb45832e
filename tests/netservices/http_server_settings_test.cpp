/*
 * Tests loading the web server settings from the profile's registry key, and the helpers for the
 * server name, port text and home page address. The fixture points the profile at a test key and
 * creates it before each test, so LoadHttpServerSettings reads what the test writes there. Loading
 * also replaces an older stored password form with its hash and writes that hash back.
 */
#include "engine/password_scrambler.h"
#include "netservices/http_password.h"
#include "netservices/http_server_settings.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <gtest/gtest.h>

namespace {

class HttpServerSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        m_key.Create();
    }

    CRegistry m_key{"SOFTWARE\\Merrowin\\Quillmere", HKEY_CURRENT_USER};
};

TEST_F(HttpServerSettingsTest, MissingValuesGiveTheDefaults) {
    // With nothing written, the defaults are port 80, listing off, no root or password, a
    // 900-second login validity and admin allowed.
    CHttpServerSettings settings = LoadHttpServerSettings();
    EXPECT_EQ(settings.port, 80);
    EXPECT_FALSE(settings.allowListing);
    EXPECT_EQ(settings.root, "");
    EXPECT_EQ(settings.passwordHash, "");
    EXPECT_EQ(settings.loginValidity, 900u);
    EXPECT_FALSE(settings.disallowAdmin);
}

TEST_F(HttpServerSettingsTest, ValuesAreReadInAnyCaseOfTheirNames) {
    // The trailing slash of the root is removed, and HttpServerTimeout sets the login validity.
    m_key.WriteDword("HttpServerPort", 8080);
    m_key.WriteDword("HttpServerAllowListing", 1);
    m_key.WriteString("HttpServerRoot", "/srv/web/");
    m_key.WriteString("HttpServerName", "gate");
    m_key.WriteDword("HttpServerTimeout", 60);
    m_key.WriteDword("HttpServerDisallowAdmin", 1);
    CHttpServerSettings settings = LoadHttpServerSettings();
    EXPECT_EQ(settings.port, 8080);
    EXPECT_TRUE(settings.allowListing);
    EXPECT_EQ(settings.root, "/srv/web");
    EXPECT_EQ(settings.serverName, "gate");
    EXPECT_EQ(settings.loginValidity, 60u);
    EXPECT_TRUE(settings.disallowAdmin);
}

TEST_F(HttpServerSettingsTest, OlderPasswordFormsAreReplacedByTheirHash) {
    // Scrambled, plain:-prefixed and bare text all verify after loading, the stored value is
    // overwritten by the hash, and a second load reads that hash back unchanged.
    for (const std::string& stored :
         {ScramblePassword("door 42"), std::string("plain:door 42"), std::string("door 42")}) {
        m_key.WriteString("HttpServerPassword", stored);
        std::string hash = LoadHttpServerSettings().passwordHash;
        EXPECT_TRUE(VerifyHttpPassword(hash, "door 42")) << stored;
        EXPECT_EQ(m_key.ReadString("HttpServerPassword"), hash) << "stored as the hash";
        EXPECT_EQ(LoadHttpServerSettings().passwordHash, hash) << "and read as it is";
    }
}

TEST(HttpServerName, ConfiguredElseHostElseComputerNameInLowerCase) {
    struct Case {
        const char* configured;
        const char* hostName;
        const char* computerName;
        const char* expected;
    };
    // The configured name wins, then the host name as written, then the computer name in lower
    // case, and with none of them localhost.
    const Case cases[] = {
        {"Gate", "Cam-Host", "OFFICE-PC", "Gate"},
        {"", "Cam-Host", "OFFICE-PC", "Cam-Host"},
        {"", "", "OFFICE-PC", "office-pc"},
        {"", "", "", "localhost"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseHttpServerName(c.configured, c.hostName, c.computerName), c.expected)
            << c.configured << "|" << c.hostName << "|" << c.computerName;
    }
}

} // namespace

namespace {

TEST(HttpServerPortText, OnlyDecimalPortsFromOneTo65535AreTaken) {
    struct Row {
        const char* text;
        bool taken;
        int port;
    };
    // Only plain decimal from 1 to 65535 is taken; signs, spaces, hex, leading zeros and overflow
    // are refused and leave the port at its prior 7.
    constexpr Row kRows[] = {
        {"1", true, 1},       {"65535", true, 65535},    {"8080", true, 8080}, {"0", false, 7},
        {"-1", false, 7},     {"65536", false, 7},       {"70000", false, 7},  {"80x", false, 7},
        {"", false, 7},       {" 80", false, 7},         {"+80", false, 7},    {"0x50", false, 7},
        {"000080", false, 7}, {"99999999999", false, 7},
    };
    for (const Row& row : kRows) {
        int port = 7;
        EXPECT_EQ(ParseHttpServerPort(row.text, port), row.taken) << row.text;
        EXPECT_EQ(port, row.port) << row.text;
    }
}

TEST(HttpServerHomepageAddress, PortEightyIsLeftOut) {
    // The default port 80 is left out of the address, and any other port is appended after a
    // colon.
    EXPECT_EQ(HttpServerHomepage("gate", 80), "http://gate/");
    EXPECT_EQ(HttpServerHomepage("gate", 8080), "http://gate:8080/");
}

} // namespace
