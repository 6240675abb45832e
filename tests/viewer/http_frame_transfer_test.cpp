/*
 * Tests HttpFrameTransfer against a Python fixture server run as a peer process, whose behaviour
 * is chosen by the password and options it is started with. The fixture is given a log path, and
 * Requests reads that log back line by line. Each fetch writes into the one temporary descriptor
 * made in SetUp. FileIsPicture reloads that descriptor as a 640x480 JPEG. The short kTestLimits
 * make stalled, cut, oversized or silent answers end within a test.
 */
#include "imaging/image.h"
#include "imaging/image_type.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"
#include "viewer/frame_request.h"
#include "viewer/http_frame_transfer.h"
#include "viewer/viewer_ids.h"
#include "viewer/viewer_strings.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Limits low enough that a stalled or endless answer fails within a test.
constexpr qm::TransferLimits kTestLimits{2s, 1s, 5s, 1024 * 1024};

class HttpFrameTransferTest : public testing::Test {
protected:
    void SetUp() override {
        // The viewer string table is installed first, so error texts built here with FormatString
        // use the same table as those the transfer reports.
        qm::SetStringTableText(qm::kViewerStringTable);
        std::string file = (m_folder / "frameXXXXXX").string();
        // mkstemp fills in the XXXXXX of the writable buffer; only the descriptor is kept, and
        // every fetch in the test rewrites it.
        m_fd = mkstemp(file.data());
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override {
        close(m_fd);
        // Installing empty user services drops any askLogin callback a test set, so it cannot
        // reach the next test.
        qm::InstallUserServices({});
    }

    std::unique_ptr<qm::test::PeerProcess> StartServer(const std::string& password,
                                                       std::vector<std::string> options = {}) {
        // The password is the fixture's first argument and the log path follows --log; the extra
        // options, such as {"--status", "404"}, are appended after these.
        std::vector<std::string> arguments = {
            "/usr/bin/python3",
            (qm::test::SourceDir() / "tests/viewer/fixtures/live_server.py").string(), password,
            "--log", Log().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto server = std::make_unique<qm::test::PeerProcess>(arguments);
        // A port above zero shows the fixture started listening; EXPECT rather than ASSERT lets
        // the test go on and report its own failures.
        EXPECT_GT(server->Port(), 0);
        return server;
    }

    std::filesystem::path Log() const { return m_folder / "requests.log"; }

    std::vector<std::string> Requests() const {
        std::ifstream in(Log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    static std::string Url(const qm::test::PeerProcess& server, const std::string& password,
                           int camera = 1) {
        return qm::FrameUrl("127.0.0.1:" + std::to_string(server.Port()), camera, password).value();
    }

    bool FileIsPicture() const {
        // Reading through /proc/self/fd opens the very file the transfer wrote to, without needing
        // its name.
        CImage picture;
        return picture.Load("/proc/self/fd/" + std::to_string(m_fd), kImageTypeJpg) &&
               picture.IsValid() && picture.GetWidth() == 640 && picture.GetHeight() == 480;
    }

    qm::test::TempDir m_folder;
    int m_fd = -1;
};

TEST_F(HttpFrameTransferTest, PasswordsArriveAsTyped) {
    // With "*" each password below is expected to fetch a picture, so only the logged text tells
    // whether it arrived intact.
    auto server = StartServer("*");
    // These passwords hold characters with meaning in a URL (space, +, &, =, #, %, /, ?) and a
    // non-ASCII letter, so they only arrive unchanged if FrameUrl escapes them.
    const std::string passwords[] = {"a b", "a+b", "a&b=c", "#x", "100%", "ä/?", "secret"};
    qm::HttpFrameTransfer transfer(kTestLimits);
    for (const std::string& password : passwords) {
        qm::FetchResult result = transfer.Fetch(Url(*server, password, 3), m_fd);
        EXPECT_TRUE(result.good) << password << ": " << result.errorText;
        EXPECT_TRUE(FileIsPicture()) << password;
    }
    std::vector<std::string> expected;
    for (const std::string& password : passwords) {
        expected.push_back("3 " + password);
    }
    // The log must hold exactly one line per fetch, in order, of camera and password, e.g. "3
    // a&b=c": no retries and no altered text.
    EXPECT_EQ(Requests(), expected);
}

TEST_F(HttpFrameTransferTest, WrongPasswordBringsTheLoginPageWhichIsNoPicture) {
    auto server = StartServer("right");
    qm::HttpFrameTransfer transfer(kTestLimits);
    // The result of the wrong password is not checked; only that what it wrote, a login page, does
    // not load as a picture.
    transfer.Fetch(Url(*server, "wrong"), m_fd);
    EXPECT_FALSE(FileIsPicture());
    // The same transfer fetches again after the failure, which shows a failed fetch leaves it
    // usable.
    EXPECT_TRUE(transfer.Fetch(Url(*server, "right"), m_fd).good);
    EXPECT_TRUE(FileIsPicture());
}

TEST_F(HttpFrameTransferTest, StatusOtherThanOkIsTriedOnceMoreThenReported) {
    auto server = StartServer("*", {"--status", "404"});
    qm::HttpFrameTransfer transfer(kTestLimits);
    qm::FetchResult result = transfer.Fetch(Url(*server, ""), m_fd);
    EXPECT_FALSE(result.good);
    EXPECT_EQ(result.errorText, qm::FormatString(IDS_NO_SUCH_CAMERA, 1))
        << "the camera asked for is named";
    // Two logged requests for one Fetch: a non-OK status is tried once more before it is reported.
    EXPECT_EQ(Requests().size(), 2u);
}

// A 404 that says why in plain text (an open camera whose source fails) is told in the server's
// words; without them the number names no open camera.
TEST_F(HttpFrameTransferTest, NotFoundTellsTheServersReason) {
    const std::string reason =
        "Downloading... No picture from the camera. It is tried again in 38 s.";
    struct Case {
        std::vector<std::string> options;
        std::string text;
    };
    // Traced: a reason is used as sent; "  two\r\nlines \n" has CR and LF turned to spaces and its
    // ends trimmed; a reason of only blanks, or none, falls back to the camera text; a 500 ignores
    // the reason and gives the HTTP error text.
    const Case cases[] = {
        {{"--status", "404", "--reason", reason}, reason},
        {{"--status", "404", "--reason", "  two\r\nlines \n"}, "two  lines"},
        {{"--status", "404", "--reason", " \r\n"}, qm::FormatString(IDS_NO_SUCH_CAMERA, 1)},
        {{"--status", "404"}, qm::FormatString(IDS_NO_SUCH_CAMERA, 1)},
        {{"--status", "500", "--reason", reason}, qm::FormatString(IDS_HTTP_ERROR, "500")},
    };
    for (const Case& c : cases) {
        auto server = StartServer("*", c.options);
        qm::HttpFrameTransfer transfer(kTestLimits);
        const qm::FetchResult result = transfer.Fetch(Url(*server, ""), m_fd);
        EXPECT_FALSE(result.good);
        // The last option names the case: the reason text, or the status when no reason is sent.
        EXPECT_EQ(result.errorText, c.text) << c.options.back();
    }
}

// The viewer's Stop (a wake of the transfer) withdraws the login question it is waiting on.
TEST_F(HttpFrameTransferTest, WakeWithdrawsTheLoginQuestion) {
    // --basic makes the fixture ask for HTTP basic login as viewer:pw, which brings the transfer
    // to the askLogin callback.
    auto server = StartServer("*", {"--basic", "viewer:pw"});
    qm::HttpFrameTransfer transfer(kTestLimits);
    std::atomic<bool> asked = false;
    qm::InstallUserServices({.askLogin = [&](const qm::LoginQuestion& question, qm::LoginAnswer&) {
        asked = true;
        // The callback waits until the cancel flag of its question is set; if Wake did not set it,
        // Fetch would never return and the test would hang.
        while (question.cancel && !question.cancel->load()) {
            std::this_thread::sleep_for(10ms);
        }
        return question.cancel ? qm::IDCANCEL : qm::IDOK;
    }});
    // This thread plays the viewer's Stop: once the question is asked it calls Wake from outside
    // the fetching thread.
    std::thread stop([&] {
        while (!asked) {
            std::this_thread::sleep_for(10ms);
        }
        transfer.Wake();
    });
    const qm::FetchResult result = transfer.Fetch(Url(*server, "x"), m_fd);
    stop.join();
    EXPECT_FALSE(result.good);
}

TEST_F(HttpFrameTransferTest, LoginQuestionIsAnsweredOrAskedOnceAfterCancel) {
    auto server = StartServer("*", {"--basic", "viewer:pw"});
    int asked = 0;
    int answer = qm::IDOK;
    std::string site;
    qm::InstallUserServices(
        {.askLogin = [&](const qm::LoginQuestion& question, qm::LoginAnswer& typed) {
            ++asked;
            site = question.site;
            typed = {"viewer", "pw"};
            return answer;
        }});

    qm::HttpFrameTransfer answered(kTestLimits);
    EXPECT_TRUE(answered.Fetch(Url(*server, "x"), m_fd).good);
    EXPECT_TRUE(FileIsPicture());
    // The site in the question is scheme, host and port, with no path.
    EXPECT_EQ(site, "http://127.0.0.1:" + std::to_string(server->Port()));
    // The login is kept for that site: no more questions.
    EXPECT_TRUE(answered.Fetch(Url(*server, "x"), m_fd).good);
    EXPECT_EQ(asked, 1);

    answer = qm::IDCANCEL;
    // A new transfer is used so the login kept by the first one does not answer the server.
    qm::HttpFrameTransfer cancelled(kTestLimits);
    for (int i = 0; i < 3; ++i) {
        qm::FetchResult result = cancelled.Fetch(Url(*server, "x"), m_fd);
        EXPECT_FALSE(result.good);
        // Traced: three cancelled fetches each report the 401, yet asked goes only from 1 to 2, so
        // after a cancel this transfer does not ask again.
        EXPECT_EQ(result.errorText, "HTTP Error: 401");
    }
    EXPECT_EQ(asked, 2);
}

TEST_F(HttpFrameTransferTest, BrokenAnswersFailWithinTheLimits) {
    struct Case {
        std::vector<std::string> options;
    };
    // --oversized 3000000 exceeds the 1 MiB of kTestLimits; --stall and --cut give answers that
    // stop or break off.
    const Case cases[] = {{{"--stall"}}, {{"--cut"}}, {{"--oversized", "3000000"}}};
    for (const Case& c : cases) {
        auto server = StartServer("*", c.options);
        qm::HttpFrameTransfer transfer(kTestLimits);
        qm::FetchResult result = transfer.Fetch(Url(*server, ""), m_fd);
        // Either a failed result or a file that is not a picture passes; the point is that Fetch
        // returns within the limits.
        EXPECT_FALSE(result.good && FileIsPicture()) << c.options[0];
    }
}

TEST_F(HttpFrameTransferTest, ServerThatIsGoneOrStoppedGivesTheLibraryText) {
    int port = 0;
    {
        // The server ends with this scope, so its port has nothing listening when it is fetched.
        auto server = StartServer("*");
        port = server->Port();
    }
    qm::HttpFrameTransfer transfer(kTestLimits);
    std::string url = qm::FrameUrl("127.0.0.1:" + std::to_string(port), 1, "").value();
    qm::FetchResult result = transfer.Fetch(url, m_fd);
    EXPECT_FALSE(result.good);
    EXPECT_FALSE(result.errorText.empty());

    auto stopped = StartServer("*");
    // A stopped server gives no answer, so only the limits can end this fetch.
    kill(stopped->Pid(), SIGSTOP);
    result = transfer.Fetch(Url(*stopped, ""), m_fd);
    // The server is resumed so it is not left stopped when the test ends.
    kill(stopped->Pid(), SIGCONT);
    EXPECT_FALSE(result.good);
    EXPECT_FALSE(result.errorText.empty());
}

} // namespace
