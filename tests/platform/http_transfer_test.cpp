/*
 * Tests qm's HTTP transfers against a python3 peer process that serves a scratch folder and
 * scripted paths, writing into a scratch file opened in SetUp. A second peer started on demand
 * gives a different origin. The tests cover whole and failed answers, redirects returned or
 * followed, byte and time limits, cancel, credentials kept to their own origin, a reused
 * HttpSession, and the pure URL functions HttpOrigin and ResolveHttpAddress.
 */
#include "platform/http_transfer.h"
#include "support/file_text.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qm::HttpTransfer;
using qm::HttpTransferResult;
using qm::test::PeerProcess;

// A python3 server beside the test, serving a folder and the scripted answers of http_peer.py.
class HttpTransferTest : public testing::Test {
protected:
    void SetUp() override {
        // Clearing the proxy variables means no proxy named in the environment can stand between
        // the test and the peer.
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("https_proxy");
        unsetenv("all_proxy");
        // The picture is written before the peer starts serving the folder.
        std::ofstream(m_served / "picture.jpg", std::ios::binary) << m_body;
        m_peer = StartPeer();
        // A port above zero shows the peer came up and reported where it listens.
        ASSERT_GT(m_peer->Port(), 0);
        m_fd = ::open((m_scratch / "download").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override { ::close(m_fd); }

    std::unique_ptr<PeerProcess> StartPeer() {
        return std::make_unique<PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
    }
    // A peer can be named to address the second server, which runs on another port and so is
    // another origin.
    std::string Url(const std::string& path, const PeerProcess* peer = nullptr) const {
        return "http://127.0.0.1:" + std::to_string((peer ? peer : m_peer.get())->Port()) + path;
    }
    HttpTransferResult Fetch(HttpTransfer transfer) { return qm::TransferToFile(transfer, m_fd); }
    HttpTransferResult Fetch(const std::string& path) {
        HttpTransfer transfer;
        transfer.url = Url(path);
        return Fetch(transfer);
    }
    std::string Downloaded() const { return qm::test::ReadFile(m_scratch / "download"); }

    // 100003 bytes ending in "end", so a cut body differs at its tail.
    const std::string m_body = std::string(100000, 'p') + "end";
    qm::test::TempDir m_served;
    qm::test::TempDir m_scratch;
    std::unique_ptr<PeerProcess> m_peer;
    int m_fd = -1;
};

TEST_F(HttpTransferTest, WholeAnswerReplacesWhatTheFileHeld) {
    ASSERT_EQ(::write(m_fd, "older and longer content", 24), 24);
    HttpTransferResult result = Fetch("/picture.jpg");
    EXPECT_TRUE(result.received);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.bytesWritten, m_body.size());
    EXPECT_EQ(result.errorText, "");
    EXPECT_EQ(result.contentType, "image/jpeg");
    // EXPECT_TRUE on == keeps gtest from printing a 100 kB body when the check fails.
    EXPECT_TRUE(Downloaded() == m_body);
}

TEST_F(HttpTransferTest, FailedAnswersWriteNothingAndSayWhy) {
    struct Case {
        std::string path;
        bool received;
        long status;
    };
    // A 404 is still a received answer. A cut answer that states a length is not received even
    // though its status is 200. A redirect to ftp comes back unfollowed as 302.
    const Case cases[] = {
        {"/status/404", true, 404},
        {"/missing.jpg", true, 404},
        {"/cut/picture.jpg?length=1", false, 200},
        {"/redirect?to=ftp://127.0.0.1/x", true, 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpTransferResult result = Fetch(c.path);
        EXPECT_EQ(result.received, c.received);
        EXPECT_EQ(result.status, c.status);
        // An error text is present exactly when the answer was not received.
        EXPECT_EQ(result.errorText.empty(), c.received);
        // Only the non-200 cases promise an empty file; the cut 200 case may have written part of
        // the body.
        if (c.status != 200) {
            EXPECT_EQ(result.bytesWritten, 0u);
            EXPECT_EQ(Downloaded(), "");
        }
    }
}

TEST_F(HttpTransferTest, BodyWithoutLengthCutByTheServerEndsAsTheServerSaysItEnds) {
    // Without a length the closed connection is the end of the body: only the picture's own
    // decoder can tell it is short.
    HttpTransferResult result = Fetch("/cut/picture.jpg");
    EXPECT_TRUE(result.received);
    // The peer closes after half the body: 100003 / 2 = 50001 bytes in integer division.
    EXPECT_EQ(result.bytesWritten, m_body.size() / 2);
}

TEST_F(HttpTransferTest, RedirectsComeBackResolvedWhenNotFollowed) {
    struct Case {
        std::string location;
        bool lowerCase;
        std::string expected;
    };
    // Locations are resolved against the request's URL, so the relative "picture.jpg" after
    // "/redirect" becomes "/picture.jpg".
    const Case cases[] = {
        {"/picture.jpg", true, Url("/picture.jpg")},
        {"picture.jpg", false, Url("/picture.jpg")},
        {Url("/other.jpg"), false, Url("/other.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        HttpTransferResult result =
            Fetch("/redirect?code=301&to=" + c.location + (c.lowerCase ? "&lower=1" : ""));
        EXPECT_TRUE(result.received);
        EXPECT_EQ(result.status, 301);
        EXPECT_EQ(result.redirectUrl, c.expected);
        EXPECT_EQ(result.bytesWritten, 0u);
    }
}

TEST_F(HttpTransferTest, FollowedRedirectsEndAtTheTargetAndLoopsEnd) {
    HttpTransfer transfer;
    // With maxRedirects above zero, redirects are followed.
    transfer.maxRedirects = 5;
    transfer.url = Url("/redirect?to=/picture.jpg");
    HttpTransferResult result = Fetch(transfer);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.lastUrl, Url("/picture.jpg"));
    EXPECT_TRUE(Downloaded() == m_body);

    // A redirect loop must end with an error instead of running forever.
    transfer.url = Url("/loop");
    result = Fetch(transfer);
    EXPECT_FALSE(result.received);
    EXPECT_NE(result.errorText, "");

    // Following a redirect to a file: URL fails and writes nothing.
    transfer.url = Url("/redirect?to=file:///etc/passwd");
    result = Fetch(transfer);
    EXPECT_FALSE(result.received);
    EXPECT_EQ(Downloaded(), "");
}

TEST_F(HttpTransferTest, LimitsEndEndlessHugeAndSilentAnswers) {
    HttpTransfer transfer;
    // A 50000-byte cap: the endless answer fails with a message naming the cap, and the
    // 100003-byte picture also exceeds it.
    transfer.limits = {std::chrono::seconds(2), std::chrono::seconds(1), std::chrono::seconds(20),
                       50000};
    transfer.url = Url("/endless");
    HttpTransferResult result = Fetch(transfer);
    EXPECT_FALSE(result.received);
    EXPECT_NE(result.errorText.find("50000"), std::string::npos) << result.errorText;

    transfer.url = Url("/picture.jpg");
    result = Fetch(transfer);
    EXPECT_FALSE(result.received);

    // With a 1 MiB cap the picture fits, so only silence can end the next transfer.
    transfer.limits.maxBytes = qm::kMiB;
    ::kill(m_peer->Pid(), SIGSTOP);
    result = Fetch(transfer);
    ::kill(m_peer->Pid(), SIGCONT);
    EXPECT_FALSE(result.received);
    EXPECT_NE(result.errorText, "");
}

TEST_F(HttpTransferTest, CancelFlagEndsTheTransfer) {
    std::atomic<bool> cancel = false;
    HttpTransfer transfer;
    transfer.url = Url("/endless");
    transfer.cancel = &cancel;
    // onWritten receives the running byte count, so cancel is set once more than 100000 bytes have
    // arrived.
    transfer.onWritten = [&](std::uint64_t written) {
        if (written > 100000) {
            cancel = true;
        }
    };
    HttpTransferResult result = Fetch(transfer);
    EXPECT_FALSE(result.received);
    EXPECT_TRUE(result.cancelled);
}

TEST_F(HttpTransferTest, CredentialsReachOnlyTheirOrigin) {
    qm::HttpCredentials login{"cam", "secret"};
    HttpTransfer transfer;
    transfer.credentials = &login;
    transfer.url = Url("/auth/cam/secret/picture.jpg");
    EXPECT_EQ(Fetch(transfer).status, 200);
    EXPECT_TRUE(Downloaded() == m_body);

    std::unique_ptr<PeerProcess> elsewhere = StartPeer();
    transfer.maxRedirects = 5;
    // The redirect leads to the other peer, a different origin, so the login is not sent there and
    // the answer is its 401 with realm "cameras".
    transfer.url = Url("/redirect?to=" + Url("/auth/cam/secret/picture.jpg", elsewhere.get()));
    HttpTransferResult result = Fetch(transfer);
    EXPECT_EQ(result.status, 401);
    EXPECT_EQ(result.realm, "cameras");
    EXPECT_EQ(Downloaded(), "");

    // Resetting the transfer drops the credentials before asking the other peer.
    transfer = {};
    transfer.url = Url("/headers", elsewhere.get());
    Fetch(transfer);
    // The downloaded answer must carry no Authorization header.
    EXPECT_EQ(Downloaded().find("Authorization"), std::string::npos) << Downloaded();
}

// A session kept for many transfers, as a camera keeps one: the transfers go over one
// connection, each with only its own options (no login of an earlier one), and each body
// replaces the last one in memory.
TEST_F(HttpTransferTest, SessionKeepsItsConnectionAndNoOptionsOfEarlierTransfers) {
    qm::HttpSession session;
    std::vector<unsigned char> body(7, 'x');
    qm::HttpCredentials login{"cam", "secret"};
    HttpTransfer transfer;
    transfer.credentials = &login;
    transfer.url = Url("/auth/cam/secret/picture.jpg");
    EXPECT_EQ(session.TransferToMemory(transfer, body).status, 200);
    EXPECT_TRUE(std::string(body.begin(), body.end()) == m_body);

    // With the credentials cleared, the session must not reuse the earlier transfer's login.
    transfer.credentials = nullptr;
    HttpTransferResult result = session.TransferToMemory(transfer, body);
    EXPECT_EQ(result.status, 401) << "the login of the transfer before";
    // Even a failed answer replaces the body's earlier content.
    EXPECT_TRUE(body.empty());

    transfer.url = Url("/picture.jpg");
    EXPECT_EQ(session.TransferToMemory(transfer, body).status, 200);
    EXPECT_EQ(body.size(), m_body.size());
    EXPECT_EQ(session.TransferToFile(transfer, m_fd).status, 200);
    EXPECT_TRUE(Downloaded() == m_body);

    transfer.url = Url("/clients");
    ASSERT_EQ(session.TransferToMemory(transfer, body).status, 200);
    std::istringstream ports(std::string(body.begin(), body.end()));
    std::set<std::string> distinct;
    int requests = 0;
    // Each line of the answer is the client port of one earlier request.
    for (std::string port; std::getline(ports, port); ++requests) {
        distinct.insert(port);
    }
    EXPECT_EQ(requests, 5) << "the login is asked for, then sent";
    // A single distinct port means every request went over one kept connection.
    EXPECT_EQ(distinct.size(), 1u) << "one kept connection";
}

TEST(HttpOrigin, SchemeHostAndPortInOneForm) {
    // Scheme and host are lower-cased, a default port is added (80 here, 443 kept for https), user
    // info is dropped, and non-HTTP or host-less input gives an empty string.
    const std::pair<std::string, std::string> cases[] = {
        {"http://Camera.Local/snapshot", "http://camera.local:80"},
        {"HTTP://127.0.0.1:8080/a.jpg?x=1", "http://127.0.0.1:8080"},
        {"https://user:pw@cam:443/", "https://cam:443"},
        {"http://[::1]:81/", "http://[::1]:81"},
        {"ftp://cam/", ""},
        {"/home/user/picture.jpg", ""},
        {"http://", ""},
    };
    for (const auto& [url, origin] : cases) {
        EXPECT_EQ(qm::HttpOrigin(url), origin) << url;
    }
}

TEST(ResolveHttpAddress, ReferencesOnAPageLeadWhereABrowserGoes) {
    const std::string page = "http://cam.test:8080/pages/view.htm?x=1";
    // A space is percent-encoded and a fragment is kept, while mailto, file and ftp references
    // resolve to nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"live.jpg", "http://cam.test:8080/pages/live.jpg"},
        {"../live.jpg#top", "http://cam.test:8080/live.jpg#top"},
        {"/Doc$1/live.jpg", "http://cam.test:8080/Doc$1/live.jpg"},
        {"//other.test/a.png", "http://other.test/a.png"},
        {"https://other.test/b.png", "https://other.test/b.png"},
        {"?y=2", "http://cam.test:8080/pages/view.htm?y=2"},
        {"my picture.jpg", "http://cam.test:8080/pages/my%20picture.jpg"},
        {"mailto:someone@example.test", ""},
        {"file:///etc/passwd", ""},
        {"ftp://cam.test/a.jpg", ""},
    };
    for (const auto& [reference, address] : cases) {
        EXPECT_EQ(qm::ResolveHttpAddress(page, reference), address) << reference;
    }
    // A base that is not an HTTP address resolves nothing.
    EXPECT_EQ(qm::ResolveHttpAddress("/home/user/page.htm", "a.jpg"), "");
}

} // namespace
