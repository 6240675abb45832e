/*
 * Exercises CHttpServer against the fixture site of CWebFixture and its fake cameras. Clients are
 * curl, Chromium or raw sockets. They run on other threads or as child processes while the test
 * thread keeps the server going through PumpUntil, PumpWhile and RunWhileServing. The cases cover
 * paths that must stay inside the root, reads of the image folder, request parsing, login by form,
 * query and cookie, and limits on password checks and connections. They also cover timeouts,
 * deleting the server mid-download and a port already in use. The fixture records message boxes
 * and notices, and tests that need time to pass replace the tick source.
 */
#include "netservices/gui/http_server.h"
#include "netservices/gui/http_test_client.h"
#include "netservices/http_password.h"
#include "netservices/http_test_site.h"
#include "platform/ascii_case.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/user_services.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sstream>
#include <sys/inotify.h>
#include <thread>
#include <vector>
#include <wx/timer.h>

namespace {

using qm::test::ConnectTo;
using qm::test::CWebFixture;
using qm::test::PumpUntil;
using qm::test::ReadAll;
using qm::test::RunWhileServing;

using GuessAnswers = std::vector<std::future<std::vector<std::string>>>;

class HttpServer : public testing::Test {
protected:
    // Message boxes are recorded and answered with IDOK, and notices are recorded;
    // PortInUseTellsTheUser checks both lists.
    void SetUp() override {
        qm::InstallUserServices(
            {.messageBox =
                 [this](const std::string& text, UINT) {
                     m_messages.push_back(text);
                     return qm::IDOK;
                 },
             .notice = [this](const qm::Notice& notice) { m_notices.push_back(notice.text); }});
    }
    // The server is destroyed first; then the services and the tick source go back to their
    // defaults, so a fixed clock set by one test does not carry into the next.
    void TearDown() override {
        m_server.reset();
        qm::InstallUserServices({});
        qm::SetTickSource({});
    }

    // Fills in the fixture's root when none is given, and always forces port 0 so the system picks
    // a free port; a test that needs a given port builds its server directly. The reference stays
    // valid until the next Start or until m_server is reset. EXPECT rather than ASSERT lets the
    // test go on after a failed start.
    CHttpServer& Start(CHttpServerSettings settings = {}, CHttpServerLimits limits = {}) {
        if (settings.root.empty()) {
            settings.root = web.root().string();
        }
        settings.port = 0;
        m_server = std::make_unique<CHttpServer>(settings, &web.cameras, limits);
        EXPECT_TRUE(m_server->Start());
        EXPECT_NE(m_server->GetPort(), 0);
        return *m_server;
    }

    // Needs a started m_server, since the URL carries its port.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_server->GetPort()) + path;
    }

    // curl's whole answer, status line and headers included.
    std::string Curl(const std::string& path, std::vector<std::string> options = {}) {
        // "-i" keeps the status line and headers in the output, and "--path-as-is" stops curl from
        // resolving "/../" and "/./", so the server sees the dot segments as written; extra
        // options go before the URL.
        std::vector<std::string> arguments = {"curl",         "-s",         "-i",
                                              "--path-as-is", "--max-time", "20"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(Url(path));
        return RunWhileServing(arguments);
    }

    // Reads the three digits after "HTTP/1.0 ", so "HTTP/1.0 404 Not Found" gives 404. An empty
    // answer, or any other first line, gives 0.
    static int Status(const std::string& answer) {
        return answer.rfind("HTTP/1.0 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    }

    // The value of the header of that name (in any case) in an answer's head.
    static std::string HeaderValue(const std::string& head, const std::string& name) {
        // Takes the first line whose name before the colon matches without regard to case. Spaces
        // after the colon and the trailing '\r' are dropped, so "Location: /x\r" gives "/x". A
        // missing header, or one with only spaces, gives an empty string.
        std::istringstream lines(head);
        for (std::string line; std::getline(lines, line);) {
            size_t colon = line.find(':');
            if (colon != std::string::npos && qm::EqualsNoCase(line.substr(0, colon), name)) {
                size_t start = line.find_first_not_of(' ', colon + 1);
                size_t end = line.find_last_not_of('\r');
                return start == std::string::npos || end < start
                           ? std::string()
                           : line.substr(start, end + 1 - start);
            }
        }
        return {};
    }

    // Every answer to a wrong guess either says so (the login page, refused) or is busy with its
    // retry time and its text; returns how many were busy.
    static int ExpectToldWrongOrBusy(GuessAnswers& guessers, const std::string& busyWords) {
        // Waits for each guessing thread through PumpUntil, so the server keeps answering while
        // the answers are collected.
        int busy = 0;
        for (auto& guesser : guessers) {
            for (const std::string& answer : PumpUntil(guesser)) {
                if (Status(answer) == 503) {
                    ++busy;
                    // A busy answer must say when to come back (one second) and carry the busy
                    // text from the string table.
                    EXPECT_EQ(HeaderValue(answer, "Retry-After"), "1") << answer;
                    EXPECT_NE(answer.find(busyWords), std::string::npos) << answer;
                } else {
                    // Any other answer must be the redirect to the login form marked as refused.
                    EXPECT_EQ(Status(answer), 302) << answer;
                    EXPECT_EQ(HeaderValue(answer, "Location").rfind("/login.htm?Refused=1", 0), 0u)
                        << answer;
                }
            }
        }
        return busy;
    }

    CWebFixture web;
    std::unique_ptr<CHttpServer> m_server;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_notices;
};

TEST_F(HttpServer, CurlNeverReachesOutsideTheRootOrImageFolder) {
    Start();
    // The paths try dot segments, raw and percent-encoded, double slashes, backslashes, an encoded
    // NUL, links and folders that lead out of the root, names in the image folder that are not to
    // be served, a hidden file and the camera's own files.
    const char* urls[] = {
        "/../canary.txt",
        "/%2e%2e/canary.txt",
        "/..%2fcanary.txt",
        "//etc/passwd",
        "/..\\..\\canary.txt",
        "/canary.txt%00.jpg",
        "/doc$1/../../canary.txt",
        "/doc$1//etc/passwd",
        "/link-out.txt",
        "/dir-out/canary.txt",
        "/doc$1/qv_24-12-14_02-03-08_1.jpg",
        "/doc$1/Toto.txt",
        "/doc$1/qm_list.txt",
        "/doc$1/camera.qlm",
        "/.secret",
        "/doc$1/%2e%2e/%2e%2e/canary.txt",
    };
    for (const char* url : urls) {
        std::string answer = Curl(url);
        int status = Status(answer);
        // Any of not found, forbidden or bad request will do; what matters is that nothing from
        // outside is sent.
        EXPECT_TRUE(status == 400 || status == 403 || status == 404) << url << ": " << status;
        // Whatever the status, neither the fixture's canary text nor a line of /etc/passwd may
        // show up in the answer.
        EXPECT_EQ(answer.find(CWebFixture::kCanary), std::string::npos) << url;
        EXPECT_EQ(answer.find("root:"), std::string::npos) << url;
    }
    // A proper file is still served after all the refusals.
    std::string served = Curl("/a%20b.htm");
    EXPECT_EQ(Status(served), 200);
    EXPECT_NE(served.find("blank name"), std::string::npos);
}

// A name the image folder does not hold is answered from what the server knows: the folder,
// of many thousand pictures, is never read (opened as a folder) for it.
TEST_F(HttpServer, MissingNamesLeaveALargeImageFolderUnread) {
    // 5000 empty files named in the qv_ pattern make the folder large.
    for (int i = 0; i < 5000; ++i) {
        std::ofstream(web.images() / ("qv_24-12-15_10-00-00_" + std::to_string(i) + ".jpg"));
    }
    Start();
    // The watch is set after Start, so only what the requests below make the server open is seen.
    // IN_ONLYDIR makes adding a watch fail unless the path is a folder.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const auto& folder : {web.images(), web.images() / "day"}) {
        ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_ONLYDIR), 0);
    }
    // Names of pictures the folder does not hold: an unknown number, an unknown page, a missing
    // day picture, an upper-case name and a nested path.
    const char* missing[] = {"/doc$1/qv_24-12-14_02-03-06_9999.jpg", "/doc$1/missing.htm",
                             "/Doc$1/day/ts_24-12-14_02-03-09.jpg",
                             "/doc$1/QV_24-12-15_10-00-00_1.JPG", "/doc$1/nothing/at/all.jpg"};
    for (const char* url : missing) {
        EXPECT_EQ(Status(Curl(url)), 404) << url;
    }
    // A file of that name was written above, yet the answer is 404.
    EXPECT_EQ(Status(Curl("/doc$1/qv_24-12-15_10-00-00_7.jpg")), 404) << "not a picture name";
    EXPECT_EQ(Status(Curl("/doc$1/qv_24-12-14_02-03-06_4821.jpg")), 200);
    // The picture served was opened; the folders themselves must not have been.
    alignas(inotify_event) char events[4096];
    // One non-blocking read of up to 4096 bytes; with no events waiting it returns -1, and the
    // loop below does not run.
    const ssize_t got = read(watch, events, sizeof events);
    close(watch);
    int foldersOpened = 0;
    // Events have different lengths: each is the fixed header plus len bytes of name, so the walk
    // steps by both.
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        // An event with IN_ISDIR set means a watched folder itself was opened, as listing it would
        // do.
        foldersOpened += (event->mask & IN_ISDIR) != 0 ? 1 : 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    EXPECT_GT(got, 0) << "the watch sees the picture served";
    EXPECT_EQ(foldersOpened, 0) << "the image folder was read";
}

TEST_F(HttpServer, RequestSplitIntoPacketsWithBareLineFeeds) {
    Start();
    int port = m_server->GetPort();
    // The client runs on its own thread, because the server only makes progress while the test
    // thread pumps in PumpUntil.
    auto client = std::async(std::launch::async, [port] {
        int fd = ConnectTo(port);
        int one = 1;
        // TCP_NODELAY sends each piece as soon as it is written, so the server gets the request in
        // fragments that split tokens such as "GET" and "%20".
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Lines end with a bare "\n", and the request ends with an empty line of one "\n".
        for (const char* piece : {"GE", "T /a%2", "0b.htm HT", "TP/1.0\nHo", "st: x\n", "\n"}) {
            send(fd, piece, strlen(piece), MSG_NOSIGNAL);
        }
        std::string answer = ReadAll(fd);
        close(fd);
        return answer;
    });
    std::string answer = PumpUntil(client);
    EXPECT_EQ(Status(answer), 200);
    // The answer uses "\r\n" line ends even though the request did not.
    EXPECT_NE(answer.find("\r\n\r\nblank name"), std::string::npos);
}

TEST_F(HttpServer, GarbageAndEndlessLinesGetAnErrorAndServingGoesOn) {
    Start();
    int port = m_server->GetPort();
    auto client = std::async(std::launch::async, [port] {
        std::vector<std::string> answers;
        // Three requests: control bytes before a word give 501, a single 20000-byte line with no
        // end gives 400, and "GET /" with no version gives a 302.
        for (std::string request : {std::string("\x01\x02garbage\r\n\r\n"), std::string(20000, 'x'),
                                    std::string("GET /\r\n\r\n")}) {
            int fd = ConnectTo(port);
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            // Shutting down the write side tells the server that no more input is coming; ReadAll
            // returns once the server closes.
            shutdown(fd, SHUT_WR);
            answers.push_back(ReadAll(fd));
            close(fd);
        }
        return answers;
    });
    std::vector<std::string> answers = PumpUntil(client);
    EXPECT_EQ(Status(answers[0]), 501);
    EXPECT_EQ(Status(answers[1]), 400);
    EXPECT_EQ(Status(answers[2]), 302);
    // After the bad requests, a normal one is still served.
    EXPECT_EQ(Status(Curl("/a%20b.htm")), 200);
}

TEST_F(HttpServer, LoginWithCookieJarAndFromAnotherAddress) {
    CHttpServerSettings settings;
    // The password holds a space; in the query, "+" stands for it.
    settings.passwordHash = HashHttpPassword("pass word");
    Start(settings);
    qm::test::TempDir jar;
    const std::string cookies = (jar / "cookies").string();

    // "-c" saves the session cookie to the jar; the login redirects to the root.
    std::string login = Curl("/login.htm?Password=pass+word", {"-c", cookies});
    EXPECT_EQ(Status(login), 302);
    EXPECT_NE(login.find("\r\nLocation: /\r\n"), std::string::npos);
    // The session cookie is marked HttpOnly and SameSite=Strict.
    EXPECT_NE(login.find("HttpOnly; SameSite=Strict"), std::string::npos);

    std::string live = Curl("/doc$1/live.jpg", {"-b", cookies});
    EXPECT_EQ(Status(live), 200);
    EXPECT_NE(live.find("Content-type: image/jpeg"), std::string::npos);

    // Without the cookie, the same picture redirects to the login form.
    std::string anonymous = Curl("/doc$1/live.jpg");
    EXPECT_EQ(Status(anonymous), 302);
    EXPECT_NE(anonymous.find("Location: /login.htm"), std::string::npos);
    EXPECT_EQ(Status(Curl("/doc$1/live.jpg", {"--interface", "127.0.0.2", "-b", cookies})), 302);
    // "%20" decodes to the space as "+" does, and the password alone, with no cookie, is enough
    // for one request.
    EXPECT_EQ(Status(Curl("/doc$1/live.jpg?Password=pass%20word")), 200)
        << "the viewer sends the password with every frame";
    // The login page itself is served without a login.
    EXPECT_EQ(Status(Curl("/login.htm")), 200);
}

// What a browser or script meets, request by request, with no password set, with one set and
// not logged in, and logged in through the login form. Every answer goes through the real
// server and curl.
TEST_F(HttpServer, AnswersByRequestAndLogin) {
    enum class Login { NoPassword, LoggedOut, LoggedIn };
    struct Header {
        const char* name;
        // When begins is nullptr, the header must not appear in the head at all.
        const char* begins; // nullptr: the answer must not have it
    };
    struct Case {
        Login login;
        // The last element is the path; the ones before it are passed to curl as options.
        std::vector<std::string> request; // curl's options, then the path
        int status;
        std::vector<Header> headers;
        std::vector<std::string> bodyHas;
        std::vector<std::string> bodyLacks;
        // Counted through the fake camera's m_toggles before and after the request.
        int switched = 0; // times camera 1 was switched
    };
    // The login form with its Target, "/doc$1/live.htm", percent-encoded.
    const std::string form = "/login.htm?Target=%2Fdoc%241%2Flive.htm";
    // Cases run in order. A run of cases with the same Login shares one server and one cookie jar,
    // so a case can depend on the ones before it. The last LoggedIn case is refused because the
    // logout just before it ended the session.
    const Case cases[] = {
        // Paths in any case, folders with and without "/", listings, never a raw template.
        {Login::NoPassword,
         {"/doc$1/LIVE.HTM"},
         200,
         {{"Content-type", "text/html"}},
         {"live template"},
         {}},
        {Login::NoPassword, {"/INDEX.HTM"}, 200, {}, {"index page"}, {}},
        {Login::NoPassword, {"/Doc$1"}, 302, {{"Location", "/Doc$1/"}}, {}, {}},
        {Login::NoPassword, {"/plain"}, 302, {{"Location", "/plain/"}}, {}, {}},
        {Login::NoPassword,
         {"/plain/"},
         200,
         {{"Content-type", "text/html"}},
         {"<title>http://cam:{port}/plain/</title>", "<h1>http://cam:{port}/plain/</h1>",
          "<a href=\"/\"> Parent Folder", ">readme.txt</a>"},
         {}},
        {Login::NoPassword,
         {"/Doc$1/day/"},
         200,
         {{"Content-type", "text/html"}},
         {"<a href=\"/Doc$1/\"> Parent Folder", "ts_24-12-14_02-03-07.jpg"},
         {}},
        {Login::NoPassword, {"/Doc$1/"}, 200, {}, {"<a href=\"/\"> Parent Folder"}, {"Toto.txt"}},
        {Login::NoPassword, {"/doc$/"}, 404, {}, {}, {"live.htm"}},
        {Login::NoPassword, {"/doc$/live.htm"}, 404, {}, {}, {"live template"}},
        {Login::NoPassword, {"/DOC$/Live.htm"}, 404, {}, {}, {"live template"}},
        {Login::NoPassword, {"/sub/../doc$/live.htm"}, 404, {}, {}, {"live template"}},
        // A switch goes back to the page, which then shows the new state.
        {Login::NoPassword,
         {"/index.htm?doc$1=switcher"},
         302,
         {{"Location", "/index.htm"}},
         {},
         {"index page"},
         1},
        {Login::NoPassword,
         {"/Doc$1/live.htm?doc$1=switcher"},
         302,
         {{"Location", "/Doc$1/live.htm"}},
         {},
         {},
         1},
        // A camera without a picture says why.
        {Login::NoPassword,
         {"/doc$2/live.jpg"},
         404,
         {{"Content-type", "text/plain"}},
         {"the camera is switched off"},
         {}},
        {Login::NoPassword, {"-I", "/doc$2/live.jpg"}, 404, {}, {}, {"switched off"}},
        {Login::NoPassword, {"/logout.htm"}, 302, {{"Location", "/index.htm"}}, {}, {}},
        // Without a password there is no login page, no "Log out", and HEAD asks as GET does.
        {Login::NoPassword, {"/login.htm"}, 302, {{"Location", "/"}}, {}, {}},
        {Login::NoPassword, {"/doc$1/out.htm"}, 200, {}, {"camera links"}, {"Log out"}},
        {Login::NoPassword,
         {"-I", "/a%20b.htm?x=1"},
         200,
         {{"Content-type", "text/html"}, {"Content-length", "10"}},
         {},
         {"blank name"}},
        {Login::NoPassword, {"-I", "/index.htm?doc$1=switcher"}, 200, {}, {}, {}},
        {Login::NoPassword,
         {"/Orlendis"},
         200,
         {{"Content-type", "application/octet-stream"}},
         {},
         {}},
        {Login::NoPassword,
         {"-d", "Password=x", "/login.htm?Target=%2Fa%20b.htm"},
         302,
         {{"Location", "/a%20b.htm"}},
         {},
         {}},
        // The login leads to the page asked for; the shipped form posts the password.
        {Login::LoggedOut,
         {"/doc$1/live.htm"},
         302,
         {{"Location", "/login.htm?Target=/doc$1/live.htm"}},
         {},
         {}},
        {Login::LoggedOut, {form}, 200, {}, {"login page"}, {}},
        {Login::LoggedOut,
         {"/login.htm?Refused=1&Target=%2Fdoc%241%2Flive.htm"},
         200,
         {},
         {"login page"},
         {}},
        {Login::LoggedOut, {"/login.htm?x=1"}, 302, {{"Location", "/login.htm"}}, {}, {}},
        {Login::LoggedOut,
         {"--interface", "127.0.0.3", "-d", "Password=wrong", form},
         302,
         {{"Location", "/login.htm?Refused=1&Target=/doc$1/live.htm"}, {"Set-Cookie", nullptr}},
         {},
         {}},
        {Login::LoggedOut,
         {"-d", "Password=pass+word", form},
         302,
         {{"Location", "/doc$1/live.htm"}, {"Set-Cookie", "QmSession="}},
         {},
         {}},
        {Login::LoggedOut,
         {"-d", "Password=pass+word", "/login.htm?Target=%2F%2Fevil.example%2F"},
         302,
         {{"Location", "/"}},
         {},
         {}},
        // A login leads to a page, never to the switch.
        {Login::LoggedOut,
         {"-d", "Password=pass+word", "/login.htm?Target=%2FDoc%241%2Fswitcher"},
         302,
         {{"Location", "/"}},
         {},
         {}},
        {Login::LoggedOut,
         {"/login.htm?Password=pass+word&Target=/Doc$1/SWITCHER"},
         302,
         {{"Location", "/"}},
         {},
         {}},
        {Login::LoggedOut,
         {"/login.htm?Password=pass+word&Target=%2Findex.htm"},
         302,
         {{"Location", "/index.htm"}, {"Set-Cookie", "QmSession="}},
         {},
         {}},
        {Login::LoggedOut,
         {"/doc$1/live.jpg?Password=pass%20word"},
         200,
         {{"Content-type", "image/jpeg"}},
         {"live"},
         {}},
        {Login::LoggedOut,
         {"--interface", "127.0.0.4", "/doc$1/live.jpg?Password=wrong"},
         302,
         {{"Location", "/login.htm?Refused=1&Target=/doc$1/live.jpg"}},
         {},
         {}},
        // A script sends the password with each request, the switch included, in either
        // order; a redirect carries it on to the page, where the script lands.
        {Login::LoggedOut,
         {"/index.htm?doc$1=switcher&Password=pass+word"},
         302,
         {{"Location", "/index.htm?Password=pass%20word"}},
         {},
         {},
         1},
        {Login::LoggedOut,
         {"-L", "/index.htm?Password=pass%20word&doc$1=switcher"},
         302,
         {{"Location", "/index.htm?Password=pass%20word"}},
         {"HTTP/1.0 200", "index page"},
         {},
         1},
        {Login::LoggedOut,
         {"-L", "/?Password=pass+word"},
         302,
         {{"Location", "/index.htm?Password=pass%20word"}},
         {"HTTP/1.0 200", "index page"},
         {}},
        {Login::LoggedOut,
         {"/doc$1/switcher?Password=pass+word"},
         302,
         {{"Location", "/index.htm?Password=pass%20word"}},
         {},
         {},
         1},
        {Login::LoggedOut,
         {"--interface", "127.0.0.5", "/index.htm?doc$1=switcher&Password=wrong"},
         302,
         {{"Location", "/login.htm?Refused=1&Target=/index.htm"}},
         {},
         {}},
        // Logged in: pages served, the form leads on, the logout ends the session.
        {Login::LoggedIn, {"/doc$1/live.htm"}, 200, {}, {"live template"}, {}},
        {Login::LoggedIn,
         {"/index.htm?doc$1=switcher"},
         302,
         {{"Location", "/index.htm"}},
         {},
         {},
         1},
        {Login::LoggedIn,
         {"-L", "/"},
         302,
         {{"Location", "/index.htm"}},
         {"HTTP/1.0 200", "index page"},
         {}},
        {Login::LoggedIn, {"/login.htm"}, 200, {}, {"login page"}, {}},
        {Login::LoggedIn, {"/doc$1/out.htm"}, 200, {}, {"camera links", "Log out"}, {}},
        {Login::LoggedIn,
         {"-d", "Password=", "/login.htm?Target=%2Fplain%2F"},
         302,
         {{"Location", "/plain/"}},
         {},
         {}},
        {Login::LoggedIn,
         {"/logout.htm"},
         302,
         {{"Location", "/login.htm"}, {"Set-Cookie", "QmSession=;"}},
         {},
         {}},
        {Login::LoggedIn,
         {"/doc$1/live.htm"},
         302,
         {{"Location", "/login.htm?Target=/doc$1/live.htm"}},
         {},
         {}},
    };

    // A second camera with no live picture: "/doc$2/live.jpg" says it is switched off.
    qm::test::CFakeCamera dark(web.dir / "dark");
    dark.m_live = nullptr;
    // The camera list holds a pointer to dark, which lives until the end of the test body.
    web.cameras.m_cameras.push_back(&dark);
    // The part between LoginStart and LoginEnd appears only to a logged-in visitor, as the out.htm
    // cases check.
    qm::test::WriteFile(web.root() / "doc$" / "out.htm",
                        "camera links<!LoginStart> <a href=\"/logout.htm\">Log out</a><!LoginEnd>");
    // A file whose name has no extension; the cases expect it served as application/octet-stream.
    qm::test::WriteFile(web.root() / "Orlendis", "\x7f"
                                                 "ELF");
    qm::test::TempDir jar;
    const std::string cookies = (jar / "cookies").string();
    Login started = Login::NoPassword;
    for (const Case& c : cases) {
        // A new server is started for the first case and each time the Login state changes. The
        // server name "cam" shows up in listing titles, and listings are allowed.
        if (!m_server || c.login != started) {
            CHttpServerSettings settings;
            settings.serverName = "cam";
            settings.allowListing = true;
            if (c.login != Login::NoPassword) {
                settings.passwordHash = HashHttpPassword("pass word");
            }
            Start(settings);
            started = c.login;
            // The login is a POST ("-d") whose cookie is saved in the jar for the LoggedIn cases
            // that follow.
            if (c.login == Login::LoggedIn) {
                ASSERT_EQ(Status(Curl("/login.htm", {"-c", cookies, "-d", "Password=pass+word"})),
                          302);
            }
        }
        // Everything but the last element, which is the path.
        std::vector<std::string> options(c.request.begin(), c.request.end() - 1);
        if (c.login == Login::LoggedIn) {
            // "-b" sends the jar and "-c" writes it back, so the cookie cleared by logout.htm
            // reaches the cases after it.
            options.insert(options.end(), {"-b", cookies, "-c", cookies});
        }
        const int togglesBefore = web.camera.m_toggles;
        const std::string answer = Curl(c.request.back(), options);
        // Names the case in failure messages by its path and Login value.
        const std::string line = c.request.back() + " " + std::to_string(int(c.login));
        // The head ends at the first blank line. With "-L", the later answers fall into the body,
        // so bodyHas can look for "HTTP/1.0 200" of the page that was followed to.
        const size_t headerEnd = answer.find("\r\n\r\n");
        const std::string head = answer.substr(0, headerEnd);
        const std::string body = headerEnd == std::string::npos ? "" : answer.substr(headerEnd + 4);
        EXPECT_EQ(Status(answer), c.status) << line << "\n" << answer;
        for (const Header& header : c.headers) {
            const std::string value = HeaderValue(head, header.name);
            if (header.begins) {
                EXPECT_EQ(value.rfind(header.begins, 0), 0u)
                    << line << ": " << header.name << ": " << value;
            } else {
                // Absence is checked as "\r\nName:" in the head, with the name's case as the table
                // gives it.
                EXPECT_EQ(head.find(std::string("\r\n") + header.name + ":"), std::string::npos)
                    << line << ": " << header.name;
            }
        }
        const std::string port = std::to_string(m_server->GetPort());
        for (std::string text : c.bodyHas) {
            for (size_t at; (at = text.find("{port}")) != std::string::npos;) {
                text.replace(at, 6, port);
            }
            EXPECT_NE(body.find(text), std::string::npos) << line << ": " << text << "\n" << body;
        }
        for (const std::string& text : c.bodyLacks) {
            EXPECT_EQ(body.find(text), std::string::npos) << line << ": " << text << "\n" << body;
        }
        // The number of switches this request caused must match the case.
        EXPECT_EQ(web.camera.m_toggles - togglesBefore, c.switched) << line;
    }
}

// Stands for a camera's frame timer on the GUI thread.
class CFrameTicker : public wxTimer {
public:
    // The count is atomic because the client thread reads it while the GUI thread's timer adds to
    // it.
    void Notify() override { ++ticks; }
    std::atomic<int> ticks = 0;
};

TEST_F(HttpServer, WrongPasswordFloodLeavesPagesAndFramesRunning) {
    // A hash of half a second or more: on the GUI thread it would hold pages and frames that long.
    CHttpServerSettings settings;
    // The second argument makes the hash dear enough, as the comment above says, for a check on
    // the GUI thread to show in the tick count.
    settings.passwordHash = HashHttpPassword("right", 1000000);
    const int port = Start(settings).GetPort();
    CFrameTicker frames;
    // The timer ticks every 10 ms on the GUI thread, which PumpUntil keeps running.
    frames.Start(10);
    struct Seen {
        std::vector<std::string> pages;
        bool guessAnsweredBeforePages = false;
        std::string firstGuessAnswer;
        int ticksWhileHashing = 0;
    };
    auto client = std::async(std::launch::async, [&] {
        Seen seen;
        std::vector<int> guesses;
        for (int i = 0; i < 8; ++i) {
            const std::string from = "127.0.0." + std::to_string(2 + i);
            guesses.push_back(ConnectTo(port, from.c_str()));
            const std::string request =
                "GET /login.htm?Password=guess" + std::to_string(i) + " HTTP/1.0\r\n\r\n";
            send(guesses.back(), request.data(), request.size(), MSG_NOSIGNAL);
        }
        // Ticks are counted from the moment every guess has been sent.
        const int ticksAtGuesses = frames.ticks;
        for (int i = 0; i < 5; ++i) {
            int fd = ConnectTo(port, "127.0.0.1");
            const char request[] = "GET /login.htm HTTP/1.0\r\n\r\n";
            send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
            seen.pages.push_back(ReadAll(fd));
            close(fd);
        }
        for (int fd : guesses) {
            char byte;
            // A non-blocking peek finds out whether any guess already has an answer waiting, that
            // is, whether a check finished before the pages did.
            seen.guessAnsweredBeforePages =
                seen.guessAnsweredBeforePages || recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
        }
        // Reading the first guess waits until its password has been checked.
        seen.firstGuessAnswer = ReadAll(guesses.front());
        // Ticks counted while the checks ran: the GUI thread's timer must have kept firing.
        seen.ticksWhileHashing = frames.ticks - ticksAtGuesses;
        for (int fd : guesses) {
            close(fd);
        }
        return seen;
    });
    Seen seen = PumpUntil(client);
    frames.Stop();

    for (const std::string& page : seen.pages) {
        EXPECT_EQ(Status(page), 200);
        EXPECT_NE(page.find("login page"), std::string::npos);
    }
    EXPECT_FALSE(seen.guessAnsweredBeforePages) << "pages wait for no password check";
    EXPECT_EQ(Status(seen.firstGuessAnswer), 302);
    EXPECT_NE(seen.firstGuessAnswer.find("Location: /login.htm"), std::string::npos);
    // A wrong guess gets no session.
    EXPECT_EQ(seen.firstGuessAnswer.find("Set-Cookie"), std::string::npos);
    // Fifty or more at 10 ms; a GUI thread that hashed would see hardly any.
    EXPECT_GE(seen.ticksWhileHashing, 10);
}

// Guesses pour in from twenty addresses, each as fast as it is answered, while another address
// logs in: its right password is accepted every time, and a guess turned away is told to come
// back (503 with Retry-After), never that it was wrong. Each round is a new server, so that the
// right password is compared with the hash, not remembered.
TEST_F(HttpServer, RightPasswordFromAnotherAddressIsAcceptedThroughAFloodFromTwenty) {
    CHttpServerSettings settings;
    settings.passwordHash = HashHttpPassword("right");
    // The busy text comes from the string table; ExpectToldWrongOrBusy looks for it in every 503.
    const std::string busyWords = qm::LoadString(IDS_HTTP_LOGIN_BUSY);
    constexpr int kRounds = 4;
    constexpr int kFloodAddresses = 20;
    constexpr int kGuessesAtOnce = 4;
    int turnedAway = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int port = Start(settings).GetPort();
        // One connection, one request, and the whole answer until the server closes.
        auto ask = [port](const std::string& from, const std::string& request) {
            const int fd = ConnectTo(port, from.c_str());
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            std::string answer = ReadAll(fd);
            close(fd);
            return answer;
        };
        std::atomic<bool> stop = false;
        std::atomic<int> guesses = 0;
        GuessAnswers flooders;
        for (int i = 0; i < kFloodAddresses; ++i) {
            flooders.push_back(std::async(std::launch::async, [&, i] {
                const std::string from = "127.0.0." + std::to_string(10 + i);
                std::vector<std::string> answers;
                // Each thread keeps sending batches of four guesses on four connections at once,
                // each guess with a new wrong password, and reads the whole batch before sending
                // the next, until stop is set.
                for (int n = 0; !stop; ++n) {
                    // Several guesses at once from each address.
                    std::vector<int> connections;
                    for (int k = 0; k < kGuessesAtOnce; ++k) {
                        const std::string request = "GET /doc$1/live.jpg?Password=guess" +
                                                    std::to_string(n) + "-" + std::to_string(k) +
                                                    " HTTP/1.0\r\n\r\n";
                        connections.push_back(ConnectTo(port, from.c_str()));
                        send(connections.back(), request.data(), request.size(), MSG_NOSIGNAL);
                    }
                    for (int fd : connections) {
                        answers.push_back(ReadAll(fd));
                        close(fd);
                        ++guesses;
                    }
                }
                return answers;
            }));
        }
        auto login = std::async(std::launch::async, [&] {
            // Once every flooding address has been answered a few times.
            while (guesses < kGuessesAtOnce * kFloodAddresses) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Even rounds log in with the password in the query of a picture request, and odd
            // rounds post the login form.
            std::string answer =
                round % 2 == 0
                    ? ask("127.0.0.2", "GET /doc$1/live.jpg?Password=right HTTP/1.0\r\n\r\n")
                    : ask("127.0.0.2", "POST /login.htm?Target=%2Fa%20b.htm HTTP/1.0\r\n"
                                       "Content-Length: 14\r\n\r\nPassword=right");
            // The guessers stop once their current batch is answered.
            stop = true;
            return answer;
        });
        const std::string accepted = PumpUntil(login);
        // The query login gets the picture itself; the form login is redirected to its Target and
        // given a session cookie.
        if (round % 2 == 0) {
            EXPECT_EQ(Status(accepted), 200) << "round " << round << "\n" << accepted;
        } else {
            EXPECT_EQ(Status(accepted), 302) << "round " << round << "\n" << accepted;
            EXPECT_EQ(HeaderValue(accepted, "Location"), "/a%20b.htm") << accepted;
            EXPECT_EQ(HeaderValue(accepted, "Set-Cookie").rfind("QmSession=", 0), 0u) << accepted;
        }
        // Collects each guesser's answers, checks them, and adds up the busy ones.
        turnedAway += ExpectToldWrongOrBusy(flooders, busyWords);
    }
    // Across all rounds, at least one guess must have been turned away, or the flood did not test
    // anything.
    EXPECT_GT(turnedAway, 0) << "the flood was fast enough to be turned away";
}

// Guesses from eighty addresses, two at once from each, as fast as they are answered: the
// connections waiting for their check would hold every slot. The right password from another
// address, once every guesser has been told it is wrong, is checked before the guesses, and
// then it and the session it opened are answered every time. Every 503 says it is busy and when
// to come back.
TEST_F(HttpServer, RightPasswordAndItsSessionAreAnsweredThroughGuessesFromEighty) {
    CHttpServerSettings settings;
    // Cheaper than the stored one, so that every guesser is told once in reasonable time, yet far
    // too dear to keep up with the guesses.
    settings.passwordHash = HashHttpPassword("right", 20000);
    const std::string busyWords = qm::LoadString(IDS_HTTP_LOGIN_BUSY);
    constexpr int kFloodAddresses = 80;
    constexpr int kGuessesAtOnce = 2;
    constexpr int kVisits = 20;
    const int port = Start(settings).GetPort();
    auto ask = [port](const std::string& from, const std::string& request) {
        const int fd = ConnectTo(port, from.c_str());
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string answer = ReadAll(fd);
        close(fd);
        return answer;
    };
    std::atomic<bool> stop = false;
    // Each address adds one the first time one of its guesses is refused with a 302, so the count
    // reaches 80 only when every address has been told.
    std::atomic<int> toldWrong = 0; // addresses told their guess was wrong at least once
    GuessAnswers flooders;
    for (int i = 0; i < kFloodAddresses; ++i) {
        flooders.push_back(std::async(std::launch::async, [&, i] {
            const std::string from = "127.0.0." + std::to_string(10 + i);
            std::vector<std::string> answers;
            bool wrong = false;
            for (int n = 0; !stop; ++n) {
                std::vector<int> connections;
                for (int k = 0; k < kGuessesAtOnce; ++k) {
                    const std::string request = "GET /doc$1/live.jpg?Password=guess" +
                                                std::to_string(n) + "-" + std::to_string(k) +
                                                " HTTP/1.0\r\n\r\n";
                    connections.push_back(ConnectTo(port, from.c_str()));
                    send(connections.back(), request.data(), request.size(), MSG_NOSIGNAL);
                }
                // The batch counts as busy if any of its answers is a 503.
                bool busy = false;
                for (int fd : connections) {
                    answers.push_back(ReadAll(fd));
                    close(fd);
                    busy = busy || Status(answers.back()) == 503;
                    if (!wrong && Status(answers.back()) == 302) {
                        wrong = true;
                        ++toldWrong;
                    }
                }
                // Eighty threads that never paused would starve the test machine, not the
                // server: a pause after a busy answer still sends hundreds of guesses a second.
                if (busy) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            return answers;
        }));
    }
    struct Visits {
        std::string login;
        std::vector<std::string> byPassword;
        std::vector<std::string> bySession;
    };
    auto visitor = std::async(std::launch::async, [&] {
        Visits visits;
        // The bound only ends a test whose guessers are never answered.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (toldWrong < kFloodAddresses && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        visits.login = ask("127.0.0.2", "GET /doc$1/live.jpg?Password=right HTTP/1.0\r\n\r\n");
        const std::string cookie = HeaderValue(visits.login, "Set-Cookie");
        // The cookie up to the first ';' is the name and value to send back, so "QmSession=abc;
        // HttpOnly" gives "QmSession=abc".
        const std::string session = cookie.substr(0, cookie.find(';'));
        for (int i = 0; i < kVisits; ++i) {
            visits.bySession.push_back(ask(
                "127.0.0.2", "GET /doc$1/live.jpg HTTP/1.0\r\nCookie: " + session + "\r\n\r\n"));
            visits.byPassword.push_back(
                ask("127.0.0.3", "GET /doc$1/live.jpg?Password=right HTTP/1.0\r\n\r\n"));
        }
        stop = true;
        return visits;
    });
    const Visits visits = PumpUntil(visitor);
    EXPECT_EQ(toldWrong, kFloodAddresses) << "every guesser was told its guess is wrong";

    EXPECT_EQ(Status(visits.login), 200) << visits.login;
    EXPECT_EQ(HeaderValue(visits.login, "Set-Cookie").rfind("QmSession=", 0), 0u) << visits.login;
    for (const std::vector<std::string>* answers : {&visits.bySession, &visits.byPassword}) {
        for (const std::string& answer : *answers) {
            EXPECT_EQ(Status(answer), 200) << answer.substr(0, answer.find("\r\n\r\n"));
            EXPECT_EQ(HeaderValue(answer, "Content-type"), "image/jpeg");
        }
    }
    // Some guesses must have been turned away as busy.
    EXPECT_GT(ExpectToldWrongOrBusy(flooders, busyWords), 0)
        << "the guesses came faster than they are checked";
}

// A person whose address is out of checks is sent back to the form, which says to try again in
// a moment; the password was not looked at, so it is not called wrong.
TEST_F(HttpServer, FormTurnedAwayForTooManyChecksIsToldToTryAgain) {
    // The tick source stands still, so the per-second allowance of checks never refills during the
    // test.
    qm::SetTickSource([] { return std::uint64_t{5000000}; }); // the checks of one second
    CHttpServerSettings settings;
    // A cheap hash keeps the real checks below quick.
    settings.passwordHash = HashHttpPassword("right", 1000);
    Start(settings);
    const std::string form = "/login.htm?Target=%2Fa%20b.htm";
    // Uses up the allowance with wrong passwords, each refused as usual.
    for (size_t i = 0; i < CHttpLogin::kMaxChecksPerSecond; ++i) {
        EXPECT_EQ(HeaderValue(Curl(form, {"-d", "Password=wrong"}), "Location"),
                  "/login.htm?Refused=1&Target=/a%20b.htm");
    }
    // Past the allowance, a wrong and a right password get the same busy redirect, since neither
    // was checked.
    for (const char* password : {"Password=wrong", "Password=right"}) {
        const std::string answer = Curl(form, {"-d", password});
        EXPECT_EQ(Status(answer), 302) << answer;
        EXPECT_EQ(HeaderValue(answer, "Location"), "/login.htm?Busy=1&Target=/a%20b.htm") << answer;
    }
    // A script sending the password in the query gets 503 with Retry-After instead of a redirect
    // to the form.
    const std::string script = Curl("/a%20b.htm?Password=right");
    EXPECT_EQ(Status(script), 503) << script;
    EXPECT_EQ(HeaderValue(script, "Retry-After"), "1");
    // The form that says to try again is itself served, since showing it needs no check.
    EXPECT_EQ(Status(Curl("/login.htm?Busy=1&Target=%2Fa%20b.htm")), 200);
}

TEST_F(HttpServer, SlowClientsAreClosedAndOthersServed) {
    // The tick source reads now by reference, so the test moves time forward by changing the
    // variable.
    std::uint64_t now = 1000000;
    qm::SetTickSource([&now] { return now; });
    CHttpServer& server = Start();
    int port = server.GetPort();
    int slow = ConnectTo(port);
    // 28 bytes: the request line and the start of a header that never ends.
    send(slow, "GET /a%20b.htm HTTP/1.0\r\nX: ", 28, MSG_NOSIGNAL);
    // Waits until the server has accepted the connection.
    qm::test::PumpWhile([&] { return server.GetConnectionCount() == 0; });
    // Moves time just past the request deadline. CheckTimeouts is called directly, so the check
    // runs at the moved clock.
    now += CHttpServer::kRequestTimeoutMs + 1;
    server.CheckTimeouts();
    EXPECT_EQ(server.GetConnectionCount(), 0u);
    char byte;
    // recv returning 0 is an orderly close from the server's side.
    EXPECT_EQ(recv(slow, &byte, 1, 0), 0) << "the server closed the connection";
    close(slow);
    EXPECT_EQ(Status(Curl("/a%20b.htm")), 200);
}

TEST_F(HttpServer, ClientThatKeepsSendingAfterItsAnswerIsClosed) {
    std::uint64_t now = 1000000;
    qm::SetTickSource([&now] { return now; });
    CHttpServer& server = Start();
    const int port = server.GetPort();
    std::atomic<bool> answered = false;
    std::atomic<size_t> flooded = 0;
    auto client = std::async(std::launch::async, [&] {
        int fd = ConnectTo(port);
        const char request[] = "GET /a%20b.htm HTTP/1.0\r\n\r\n";
        send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        std::string answer;
        char buffer[4096];
        ssize_t got;
        // Reads only until the body text arrives, then starts sending 4096-byte blocks of junk
        // until sending fails.
        while (answer.find("blank name") == std::string::npos &&
               (got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<size_t>(got));
        }
        answered = true;
        const std::string junk(4096, 'j');
        while ((got = send(fd, junk.data(), junk.size(), MSG_NOSIGNAL)) > 0) {
            flooded += static_cast<size_t>(got);
        }
        close(fd);
        return answer;
    });
    // Waits until the answer has been read and 1 MiB of junk has been sent.
    qm::test::PumpWhile([&] { return !answered || flooded < 1024 * 1024; });
    // The clock moves just past the linger time after the answer.
    now += CHttpServer::kLingerMs + 1;
    // Another MiB is sent after the time moved, so input keeps arriving when the timeouts are
    // checked.
    qm::test::PumpWhile([&] { return flooded < 2 * 1024 * 1024; });
    server.CheckTimeouts();
    // Input that arrives after the answer does not keep the connection open.
    EXPECT_EQ(server.GetConnectionCount(), 0u) << "input after the answer is no progress";
    // The answer the client read before its flood was a complete 200.
    EXPECT_EQ(Status(PumpUntil(client)), 200);
}

TEST_F(HttpServer, MoreThan64ConnectionsGet503) {
    // All from one address: the server must let it hold them.
    CHttpServer& server = Start({}, {.connectionsPerAddress = CHttpServer::kMaxConnections + 1});
    const int port = server.GetPort();
    auto connecting = std::async(std::launch::async, [port] {
        std::vector<int> idle;
        // kMaxConnections idle connections, each sending nothing.
        for (size_t i = 0; i < CHttpServer::kMaxConnections; ++i) {
            idle.push_back(ConnectTo(port));
        }
        return idle;
    });
    std::vector<int> idle = PumpUntil(connecting);
    qm::test::PumpWhile([&] { return server.GetConnectionCount() < CHttpServer::kMaxConnections; });
    // With every slot held, the next request gets 503.
    EXPECT_EQ(Status(Curl("/a%20b.htm")), 503);
    for (int fd : idle) {
        close(fd);
    }
    // Once the idle connections are closed and the server has let them go, serving goes on.
    qm::test::PumpWhile([&] { return server.GetConnectionCount() > 0; });
    EXPECT_EQ(Status(Curl("/a%20b.htm")), 200);
}

TEST_F(HttpServer, OneAddressHoldingItsConnectionsLeavesTheOthersServed) {
    CHttpServer& server = Start();
    const int port = server.GetPort();
    // The default number of connections one address may hold.
    const size_t cap = CHttpServerLimits::kDefaultConnectionsPerAddress;
    auto connecting = std::async(std::launch::async, [port, cap] {
        std::vector<int> slow;
        for (size_t i = 0; i < cap; ++i) {
            slow.push_back(ConnectTo(port, "127.0.0.1"));
            // 25 bytes: the request line with no blank line after it, so every request stays
            // unfinished.
            send(slow.back(), "GET /a%20b.htm HTTP/1.0\r\n", 25, MSG_NOSIGNAL);
        }
        return slow;
    });
    std::vector<int> slow = PumpUntil(connecting);
    qm::test::PumpWhile([&] { return server.GetConnectionCount() < cap; });

    // The address at its limit gets 503, while another address is served.
    EXPECT_EQ(Status(Curl("/a%20b.htm", {"--interface", "127.0.0.1"})), 503);
    std::string other = Curl("/a%20b.htm", {"--interface", "127.0.0.2"});
    EXPECT_EQ(Status(other), 200);
    EXPECT_NE(other.find("blank name"), std::string::npos);

    // Closing one connection frees one place for its address once the server has dropped it.
    close(slow.back());
    slow.pop_back();
    qm::test::PumpWhile([&] { return server.GetConnectionCount() >= cap; });
    EXPECT_EQ(Status(Curl("/a%20b.htm", {"--interface", "127.0.0.1"})), 200)
        << "a freed connection may be taken again";
    for (int fd : slow) {
        close(fd);
    }
}

// A client that reconnects at once, before closing the connections it has had its answers on,
// is served: connections that only wait for their client to close do not hold their address's
// limit.
TEST_F(HttpServer, AnsweredConnectionsLeaveTheirAddressServed) {
    CHttpServer& server = Start();
    const int port = server.GetPort();
    const size_t cap = CHttpServerLimits::kDefaultConnectionsPerAddress;
    auto answered = std::async(std::launch::async, [port, cap] {
        std::vector<int> open;
        for (size_t i = 0; i < cap; ++i) {
            open.push_back(ConnectTo(port, "127.0.0.1"));
            // 27 bytes: a whole request with its blank line; ReadAll then gets the whole answer,
            // but the connection is never closed.
            send(open.back(), "GET /a%20b.htm HTTP/1.0\r\n\r\n", 27, MSG_NOSIGNAL);
            EXPECT_NE(ReadAll(open.back()).find("blank name"), std::string::npos);
        }
        return open;
    });
    std::vector<int> open = PumpUntil(answered);
    // The server still counts the answered connections, yet they must not fill the address's
    // limit.
    EXPECT_EQ(server.GetConnectionCount(), cap) << "still waiting for their client to close";

    const std::string again = Curl("/a%20b.htm", {"--interface", "127.0.0.1"});
    EXPECT_EQ(Status(again), 200);
    EXPECT_NE(again.find("blank name"), std::string::npos);
    for (int fd : open) {
        close(fd);
    }
    // Waits until the server has dropped every connection before teardown.
    qm::test::PumpWhile([&] { return server.GetConnectionCount() > 0; });
}

TEST_F(HttpServer, ResetMidDownloadAndDeletingTheServerMidDownloadAreSafe) {
    // A 32 MiB file, far more than one send can take.
    qm::test::WriteFile(web.root() / "big.bin", std::string(32 * 1024 * 1024, 'b'));
    CHttpServer& server = Start();
    int port = server.GetPort();
    auto reset = std::async(std::launch::async, [port] {
        int fd = ConnectTo(port);
        const char request[] = "GET /big.bin HTTP/1.0\r\n\r\n";
        send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char buffer[4096];
        // MSG_WAITALL waits for a full 4096 bytes, so the download has begun before the reset.
        recv(fd, buffer, sizeof buffer, MSG_WAITALL);
        // Linger on with a zero timeout makes close send a reset instead of an orderly close.
        linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(fd);
        return true;
    });
    PumpUntil(reset);
    // The server goes on serving after the reset.
    EXPECT_EQ(Status(Curl("/a%20b.htm")), 200);

    // This client reads one buffer and then stops reading, so the rest of the file stays unsent
    // while the server is deleted.
    int stalled = ConnectTo(port);
    const char request[] = "GET /big.bin HTTP/1.0\r\n\r\n";
    send(stalled, request, sizeof request - 1, MSG_NOSIGNAL);
    auto started = std::async(std::launch::async, [stalled] {
        char buffer[4096];
        return recv(stalled, buffer, sizeof buffer, MSG_WAITALL) > 0;
    });
    EXPECT_TRUE(PumpUntil(started));
    m_server.reset(); // the settings sheet's Apply deletes the server mid-download
    // Fewer than 32 MiB arrive: deleting the server ended the download.
    EXPECT_EQ(ReadAll(stalled).size() < 32u * 1024 * 1024, true);
    close(stalled);

    CHttpServerSettings settings;
    settings.root = web.root().string();
    // The same port as the deleted server; the server is built directly because Start would force
    // port 0.
    settings.port = port;
    m_server = std::make_unique<CHttpServer>(settings, &web.cameras);
    EXPECT_TRUE(m_server->Start()) << "address reuse lets the new server take the port";
    EXPECT_EQ(Status(Curl("/a%20b.htm")), 200);
}

// The start-up starts the server with nobody at the screen: the user is told without a box
// that would hold the start-up.
TEST_F(HttpServer, PortInUseTellsTheUser) {
    CHttpServer& first = Start();
    CHttpServerSettings settings;
    settings.root = web.root().string();
    settings.port = first.GetPort();
    CHttpServer second(settings, &web.cameras);
    // The second server cannot bind the port the first holds.
    EXPECT_FALSE(second.Start());
    // No message box is shown, only one notice that begins with the port and "is already in use!".
    EXPECT_TRUE(m_messages.empty());
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(
        m_notices[0].rfind("Port " + std::to_string(first.GetPort()) + " is already in use!", 0),
        0u);
}

TEST_F(HttpServer, HeadlessBrowserLogsInAndShowsTheLivePicture) {
    qm::test::TempDir work;
    const std::string picture = (work / "live.jpg").string();
    // ImageMagick's convert makes a 64x48 JPEG, whose bytes become camera 1's live picture.
    ASSERT_TRUE(qm::RunChildProcess({"convert", "-size", "64x48", "xc:orange", picture}, "",
                                    std::chrono::seconds(60))
                    .ExitedWith(0));
    std::string bytes = qm::test::ReadFile(picture);
    web.camera.m_live = std::make_shared<const std::vector<BYTE>>(bytes.begin(), bytes.end());
    // The image's onload writes its natural width into the body's data-live attribute, so the
    // dumped DOM shows whether the picture loaded.
    qm::test::WriteFile(web.root() / "index.htm",
                        "<html><body><h1>cameras</h1><img id=\"live\" src=\"/Doc$1/live.jpg\" "
                        "onload=\"document.body.setAttribute('data-live', this.naturalWidth)\">"
                        "</body></html>");
    CHttpServerSettings settings;
    settings.passwordHash = HashHttpPassword("pw");
    Start(settings);
    // Chromium asks for the login page with the password in the query; the 5000 virtual
    // milliseconds let the redirects and the picture load before the DOM is printed.
    std::string dom = RunWhileServing({"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                       "--user-data-dir=" + (work / "profile").string(),
                                       "--virtual-time-budget=5000", "--dump-dom",
                                       Url("/login.htm?Password=pw")});
    EXPECT_NE(dom.find("cameras"), std::string::npos) << dom;
    // A width of 64 means the picture request carried the session the login opened.
    EXPECT_NE(dom.find("data-live=\"64\""), std::string::npos) << dom;
}

} // namespace
