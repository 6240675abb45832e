/*
 * Tests DownloadUrlToFile against a local peer process started for each test. Each test checks the
 * return code: 0 for success, 1 for a refused or failed download, and 2 when the body stops early.
 * It also checks the file left at the target path and the text written into a status box.
 * StatusBox stands in for the window whose handle the download receives, and a DispatchQueue named
 * gui exists whenever such a handle is passed. Successful downloads are compared byte for byte
 * with curl's copy of the same address, and TearDown restores the user services and limits that
 * single tests replace.
 */
#include "netservices/url_download.h"
#include "platform/dispatch_queue.h"
#include "platform/user_services.h"
#include "support/file_text.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using qm::test::PeerProcess;

// An edit box as the download sees it: it gives and takes its whole text, and remembers each.
class StatusBox : public qm::MessageTarget {
public:
    explicit StatusBox(std::string text) : m_text(std::move(text)) {}

    // Both messages carry a std::string through lParam rather than a character buffer. WM_GETTEXT
    // copies the stored text out, and WM_SETTEXT replaces it and appends the new text to m_shown,
    // so every intermediate state can be checked. Other messages are ignored, and every message
    // returns 0.
    LRESULT OnMessage(UINT message, WPARAM, LPARAM lParam) override {
        auto* text = reinterpret_cast<std::string*>(lParam);
        if (message == WM_GETTEXT) {
            *text = m_text;
        } else if (message == WM_SETTEXT) {
            m_text = *text;
            m_shown.push_back(m_text);
        }
        return 0;
    }

    std::string m_text;
    // Every text set, in order; SpinnerMovesOncePerBlock compares this whole sequence.
    std::vector<std::string> m_shown;
    // Initialized last from this object; its Get() is the handle the tests pass to
    // DownloadUrlToFile.
    qm::WindowHandle m_handle{*this};
};

// python3 serves files and scripted answers; the curl program fetches the same address to judge
// the bytes.
class UrlDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        // Proxy variables are cleared so that curl, and any client reading them, connects straight
        // to 127.0.0.1.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
        std::string body;
        // A 30000-byte body cycling through a to z; CutBodyKeepsWhatArrived expects exactly the
        // first 15000 of these bytes.
        for (int i = 0; i < 30000; ++i) {
            body += static_cast<char>('a' + i % 26);
        }
        std::ofstream(m_served / "info.ini", std::ios::binary) << body;
        // SpinnerMovesOncePerBlock relies on these 5000 bytes producing exactly two spinner
        // updates.
        std::ofstream(m_served / "small.bin", std::ios::binary) << std::string(5000, 's');
        m_peer = std::make_unique<PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        // A port of 0 or less means the peer did not start, and ASSERT stops here before any URL
        // is built from it.
        ASSERT_GT(m_peer->Port(), 0);
    }
    void TearDown() override {
        // Tests install a login callback and shorter limits, and both would otherwise carry into
        // later tests.
        qm::InstallUserServices({});
        SetDownloadLimits(qm::kFileTransferLimits);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_peer->Port()) + path;
    }
    std::string CurlBytes(const std::string& url) const {
        std::string file = (m_scratch / "curl.out").string();
        // -L with --max-redirs 1 follows a single redirect, matching the one hop the download
        // accepts. The single quotes keep the URL's ? and & away from the shell.
        std::string command = "curl -s -L --max-redirs 1 -o '" + file + "' '" + url + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return qm::test::ReadFile(file);
    }

    qm::test::TempDir m_served;
    qm::test::TempDir m_scratch;
    // The target sits in the scratch folder next to curl.out, so no case writes into the folder
    // the peer serves.
    const std::string m_target = (m_scratch / "info.ini").string();
    std::unique_ptr<PeerProcess> m_peer;
};

TEST_F(UrlDownloadTest, ResultsFilesAndStatusTexts) {
    struct Case {
        std::string address;
        int result;
        std::string status; // the status box's text after its first line
    };
    // Relative and absolute redirects with 302, 301 and 303 succeed. A 307, a second hop, a
    // redirect with no target or to another scheme, any non-http address, and the unreachable port
    // 1 all fail. An empty status only checks that the first line survives.
    const Case cases[] = {
        {Url("/info.ini"), 0, ""},
        {Url("/redirect?to=/info.ini"), 0, ""},
        {Url("/redirect?code=301&lower=1&to=info.ini"), 0, ""},
        {Url("/redirect?code=303&to=") + Url("/info.ini"), 0, ""},
        {"ftp://127.0.0.1/info.ini", 1, "Error: can only use URLs beginning with http://\r\n"},
        {"file:///etc/hostname", 1, "Error: can only use URLs beginning with http://\r\n"},
        {"https://127.0.0.1/info.ini", 1, "Error: can only use URLs beginning with http://\r\n"},
        {Url("/status/404"), 1, "Error: Got status code 404\r\n"},
        {Url("/redirect?to=/redirect%3Fto%3D/info.ini"), 1, "Error: Got status code 302\r\n"},
        {Url("/redirect?to=/status/404"), 1, "Error: Got status code 404\r\n"},
        {Url("/redirect"), 1, "Error: Site redirects with no new location\r\n"},
        {Url("/redirect?to=ftp://127.0.0.1/x"), 1,
         "Error: the redirected URL does not reference a HTTP resource.\r\n"},
        {Url("/redirect?code=307&to=/info.ini"), 1, "Error: Got status code 307\r\n"},
        {Url("/empty"), 1, ""},
        {"http://127.0.0.1:1/info.ini", 1, "Error: (7)\r\n"},
    };
    qm::DispatchQueue gui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The box starts with two lines, and the expected status must follow the first line
        // directly, so a failure message replaces old line rather than being appended after it.
        StatusBox box("Download information\r\nold line\r\n");
        // Removed before each case, so the existence check proves that this case left no file, not
        // an earlier one.
        std::filesystem::remove(m_target);
        EXPECT_EQ(DownloadUrlToFile(c.address, m_target, box.m_handle.Get()), c.result);
        if (c.result == 0) {
            // Judged against curl's copy of the same address, so a redirect case is compared with
            // wherever curl ends up.
            EXPECT_TRUE(qm::test::ReadFile(m_target) == CurlBytes(c.address));
            // On success only the first line is checked; the spinner characters after it are not.
            EXPECT_EQ(box.m_text.substr(0, 22), "Download information\r\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(m_target));
            EXPECT_TRUE(box.m_text.starts_with("Download information\r\n" + c.status))
                << box.m_text;
        }
    }
}

TEST_F(UrlDownloadTest, CutBodyKeepsWhatArrived) {
    // The peer stops partway through the body; result 2 with exactly the first half in the file
    // shows that a cut transfer keeps what arrived.
    EXPECT_EQ(DownloadUrlToFile(Url("/cut/info.ini?length=1"), m_target), 2);
    std::string whole = qm::test::ReadFile(m_served / "info.ini");
    EXPECT_EQ(qm::test::ReadFile(m_target), whole.substr(0, whole.size() / 2));

    // With the last limit set to 100000, the endless body must end with result 2 and leave between
    // 1 and 100000 bytes.
    SetDownloadLimits({2s, 2s, 20s, 100000});
    EXPECT_EQ(DownloadUrlToFile(Url("/endless"), m_target), 2);
    EXPECT_GT(std::filesystem::file_size(m_target), 0u);
    EXPECT_LE(std::filesystem::file_size(m_target), 100000u);
}

TEST_F(UrlDownloadTest, SpinnerMovesOncePerBlock) {
    qm::DispatchQueue gui;
    StatusBox box("Download information\r\n");
    EXPECT_EQ(DownloadUrlToFile(Url("/small.bin"), m_target, box.m_handle.Get()), 0);
    // Two texts for 5000 bytes, each replacing the previous spinner character rather than adding
    // another.
    EXPECT_EQ(box.m_shown,
              (std::vector<std::string>{"Download information\r\n/", "Download information\r\n|"}));
}

TEST_F(UrlDownloadTest, LoginIsAskedOnceAndCancelRefuses) {
    std::vector<std::string> sites;
    bool answerOk = true;
    // Records the site asked about and answers with the credentials the peer's auth path expects;
    // answerOk chooses between IDOK and IDCANCEL.
    qm::InstallUserServices(
        {.askLogin = [&](const qm::LoginQuestion& question, qm::LoginAnswer& answer) {
            sites.push_back(question.site);
            answer = {"update", "s3cret"};
            return answerOk ? qm::IDOK : qm::IDCANCEL;
        }});
    const std::string address = Url("/auth/update/s3cret/info.ini");
    EXPECT_EQ(DownloadUrlToFile(address, m_target), 0);
    EXPECT_EQ(qm::test::ReadFile(m_target), qm::test::ReadFile(m_served / "info.ini"));
    // One question for the whole download, and the site is the bare address Url("") without a
    // path.
    EXPECT_EQ(sites, std::vector<std::string>{Url("")});

    answerOk = false;
    qm::DispatchQueue gui;
    StatusBox box("Download information\r\n");
    // A cancelled question gives result 1, the Access denied status, and no file.
    EXPECT_EQ(DownloadUrlToFile(address, m_target, box.m_handle.Get()), 1);
    EXPECT_EQ(box.m_text, "Download information\r\nAccess denied: Invalid password\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_target));

    qm::InstallUserServices({});
    // With no callback installed, the protected address fails as well.
    EXPECT_EQ(DownloadUrlToFile(address, m_target), 1);
}

TEST_F(UrlDownloadTest, FileInUseIsLeftAlone) {
    std::ofstream(m_target) << "being written";
    // An exclusive flock is held on the target; the download must fail without touching its text,
    // then succeed once the lock is released.
    int holder = ::open(m_target.c_str(), O_RDWR);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(DownloadUrlToFile(Url("/info.ini"), m_target), 1);
    EXPECT_EQ(qm::test::ReadFile(m_target), "being written");
    ::close(holder);
    EXPECT_EQ(DownloadUrlToFile(Url("/info.ini"), m_target), 0);

    // A target inside a folder that does not exist fails with 1.
    EXPECT_EQ(DownloadUrlToFile(Url("/info.ini"), (m_scratch / "no/such/folder").string()), 1);
}

} // namespace
