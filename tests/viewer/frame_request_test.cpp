/*
 * Checks that a server field is accepted only as a bare host name, an address, or a bracketed IPv6
 * address, each with an optional port. Port 0, port 65536, an empty port and any login, path,
 * query, fragment, space or backslash are refused. FrameUrl then builds the camera address with
 * the password percent-encoded as a query value.
 */
#include "viewer/frame_request.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameRequest, OnlyPlainAddressesAreServers) {
    struct Case {
        const char* server;
        bool accepted;
    };
    const Case cases[] = {
        {"localhost", true},
        {"127.0.0.1:8080", true},
        {"cam-1.example.org", true},
        {"[::1]:80", true},
        {"[::1]", true},
        {"h@evil", false},
        {"h/x", false},
        {"h?x", false},
        {"h#x", false},
        {"h x", false},
        {"", false},
        {":80", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:8o", false},
        {"a\\b", false},
        {"h\tx", false},
        {"user:pw@host", false},
        {"[::1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qm::IsServerAddress(c.server), c.accepted) << c.server;
        // FrameUrl gives no address exactly when IsServerAddress rejects the server.
        EXPECT_EQ(qm::FrameUrl(c.server, 1, "").has_value(), c.accepted) << c.server;
    }
}

TEST(FrameRequest, PasswordIsAQueryComponent) {
    struct Case {
        const char* password;
        const char* query;
    };
    const Case cases[] = {
        {"", ""},           {"abc-._~", "abc-._~"},  {"a b", "a%20b"},
        {"a+b", "a%2Bb"},   {"a&b=c", "a%26b%3Dc"},  {"#x", "%23x"},
        {"100%", "100%25"}, {"ä/?", "%C3%A4%2F%3F"},
    };
    for (const Case& c : cases) {
        // Only unreserved characters stay as they are; others become uppercase %XX of their UTF-8
        // bytes, so "ä" gives %C3%A4. An empty password still leaves "Password=" at the end.
        EXPECT_EQ(qm::FrameUrl("localhost:81", 7, c.password),
                  std::string("http://localhost:81/Doc$7/live.jpg?Password=") + c.query);
    }
}

} // namespace
