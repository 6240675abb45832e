/*
 * Drives CHttpConnection end to end against a CHttpSite built over the CWebFixture web root and
 * its camera directory. It checks status codes, headers, bodies and side effects such as camera
 * toggles, notices and temporary files. Most tests go through Ask, which feeds a raw request one
 * byte at a time until the connection reports it complete, processes it for a client address,
 * drains the output and reads back the status; Answer then splits that text into headers and body.
 * Tests that vary the root, listing, admin or password settings build their own site.
 * HttpLoginRoutes takes over the tick source so it can move the clock for session expiry.
 */
#include "netservices/http_connection.h"
#include "netservices/http_date.h"
#include "netservices/http_password.h"
#include "netservices/http_test_site.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/tick_clock.h"
#include "platform/user_services.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

using qm::test::CWebFixture;

// Holds the raw text of one answer as sent, the status the connection recorded for the request,
// and the last entry found in the site's temporary folder while the connection still existed.
struct Answer {
    std::string text;
    int status = 0;
    std::string temporaryFile;

    // Finds a header by exact, case-sensitive name at the start of a line, and ignores a match
    // after the blank line that ends the headers, so a body cannot supply one. For "Server" the
    // value starts 10 characters past the match (2 for the line break, 6 for the name, 2 for ": ")
    // and runs to the next line break.
    std::string Header(const std::string& name) const {
        size_t at = text.find("\r\n" + name + ": ");
        size_t end = text.find("\r\n\r\n");
        if (at == std::string::npos || at > end) {
            return {};
        }
        at += name.size() + 4;
        return text.substr(at, text.find("\r\n", at) - at);
    }
    // Returns everything after the first blank line; HEAD, 304 and 501 answers are expected to
    // leave this empty.
    std::string Body() const { return text.substr(text.find("\r\n\r\n") + 4); }
};

// Feeds the request a byte at a time so the connection has to assemble it across reads, and stops
// at the first byte for which Receive reports the request complete; bytes after that are never
// fed. The connection lives in an inner scope so that its destructor runs before the checks below,
// and the temporary folder is scanned while the connection still exists.
Answer Ask(CHttpSite& site, const std::string& request, const std::string& address = "127.0.0.1") {
    Answer answer;
    {
        CHttpConnection connection(site);
        for (char c : request) {
            if (connection.Receive(&c, 1)) {
                break;
            }
        }
        // The client address given here is what the login tests vary to present a cookie from
        // another address.
        connection.ProcessRequest(address);
        const char* data = nullptr;
        size_t size = 0;
        // Drains the output the way a socket loop would: each chunk from GetOutput is acknowledged
        // in full with OnSent before the next one is asked for, until none is left.
        while (connection.GetOutput(data, size)) {
            answer.text.append(data, size);
            connection.OnSent(size);
        }
        answer.status = connection.GetRequest().m_status;
        // Only the last entry in directory order is kept; the header test uses it to check that a
        // built page's file is gone once the connection is destroyed.
        for (const auto& entry : std::filesystem::directory_iterator(site.GetTemporaryFolder())) {
            answer.temporaryFile = entry.path().string();
        }
    }
    // These checks apply to every answer: the fixture's canary text must never leak out, the
    // answer must begin with an HTTP/1.0 status line, and no second status line may appear
    // anywhere in it.
    EXPECT_EQ(answer.text.find(CWebFixture::kCanary), std::string::npos) << request;
    EXPECT_EQ(answer.text.rfind("HTTP/1.0 ", 0), 0u) << request;
    EXPECT_EQ(answer.text.find("HTTP/1.0 ", 1), std::string::npos) << "one status line";
    return answer;
}

Answer Get(CHttpSite& site, const std::string& url) {
    return Ask(site, "GET " + url + " HTTP/1.0\r\n\r\n");
}

class HttpConnection : public testing::Test {
protected:
    // Replaces any earlier site with one rooted at the fixture's web root. allowListing stays off
    // unless asked for, and the 403 for /plain/ in the route table depends on that.
    CHttpSite& Site(bool listing = false) {
        CHttpServerSettings settings;
        settings.root = web.root().string();
        settings.serverName = "cam";
        settings.allowListing = listing;
        m_site = std::make_unique<CHttpSite>(settings, &web.cameras);
        return *m_site;
    }

    CWebFixture web;
    std::unique_ptr<CHttpSite> m_site;
};

// Each request is followed by a blank line before it is fed. "GET " with no path is redirected
// like "/"; climbing above the root gives 400, /.secret and an unlisted folder give 403, and PUT
// gives 501. Under doc$1 only picture names, the live picture and the camera's page are served.
// Other files in the image folder give 404, and so does doc$2, a camera that does not exist.
TEST_F(HttpConnection, RoutesOfTheWebRootAndTheCamera) {
    struct Case {
        const char* request;
        int status;
        const char* body;     // contained in the body when not null
        const char* location; // the "Location" header when not null
    };
    const Case cases[] = {
        {"GET / HTTP/1.0", 302, nullptr, "/index.htm"},
        {"GET ", 302, nullptr, "/index.htm"},
        {"GET /INDEX.HTM HTTP/1.0", 200, "index page", nullptr},
        {"GET /a%20b.htm HTTP/1.0", 200, "blank name", nullptr},
        {"GET /sub HTTP/1.0", 302, nullptr, "/sub/index.htm"},
        {"GET /plain/ HTTP/1.0", 403, nullptr, nullptr},
        {"GET /missing.htm HTTP/1.0", 404, nullptr, nullptr},
        {"GET /../canary.txt HTTP/1.0", 400, nullptr, nullptr},
        {"GET /.secret HTTP/1.0", 403, nullptr, nullptr},
        {"HEAD /a%20b.htm?x=1 HTTP/1.0", 200, nullptr, nullptr},
        {"HEAD /index.htm?doc$1=switcher HTTP/1.0", 200, nullptr, nullptr},
        {"PUT /a%20b.htm HTTP/1.0", 501, nullptr, nullptr},
        {"GET /Doc$1/live.jpg HTTP/1.0", 200, "live", nullptr},
        {"GET /doc$1/qv_24-12-14_02-03-06_4821.jpg HTTP/1.0", 200, "stored picture", nullptr},
        {"GET /doc$1/day/ts_24-12-14_02-03-07.jpg HTTP/1.0", 200, "timer picture", nullptr},
        {"GET /doc$1/Toto.txt HTTP/1.0", 404, nullptr, nullptr},
        {"GET /doc$1/qm_list.txt HTTP/1.0", 404, nullptr, nullptr},
        {"GET /doc$1/camera.qlm HTTP/1.0", 404, nullptr, nullptr},
        {"GET /doc$1/qv_24-12-14_02-03-08_1.jpg HTTP/1.0", 400, nullptr, nullptr},
        {"GET /doc$1/../../canary.txt HTTP/1.0", 400, nullptr, nullptr},
        {"GET /doc$1//etc/passwd HTTP/1.0", 404, nullptr, nullptr},
        {"GET /doc$1/Destination.htm HTTP/1.0", 200, "camera page", nullptr},
        {"GET /doc$1/live.htm HTTP/1.0", 200, "live template", nullptr},
        {"GET /doc$2/live.jpg HTTP/1.0", 404, nullptr, nullptr},
        {"GET /doc$1/switcher HTTP/1.0", 302, nullptr, "/index.htm"},
    };
    CHttpSite& site = Site();
    for (const Case& c : cases) {
        Answer answer = Ask(site, std::string(c.request) + "\r\n\r\n");
        EXPECT_EQ(answer.status, c.status) << c.request;
        if (c.body) {
            EXPECT_NE(answer.Body().find(c.body), std::string::npos) << c.request;
        }
        if (c.location) {
            EXPECT_EQ(answer.Header("Location"), c.location) << c.request;
        }
    }
    // Only the path form /doc$1/switcher toggles here. The HEAD request carrying doc$1=switcher is
    // answered 200, so one toggle in all is expected.
    EXPECT_EQ(web.camera.m_toggles, 1);
}

// The camera's page answers to its name in any case and is built into the file of the camera's
// own spelling; when its template cannot be read, that older page file is served.
TEST_F(HttpConnection, PageNameMatchesWithoutCase) {
    CHttpSite& site = Site();
    for (const char* url : {"/doc$1/destination.htm", "/Doc$1/DESTINATION.HTM"}) {
        Answer answer = Get(site, url);
        EXPECT_EQ(answer.status, 200) << url;
        EXPECT_EQ(answer.Body(), "<html>camera page</html>") << url;
    }
    // The page is written under the camera's own spelling Destination.htm whatever case the URL
    // used, and no lower-case copy is made.
    EXPECT_EQ(qm::test::ReadFile(web.images() / "Destination.htm"), "<html>camera page</html>");
    EXPECT_FALSE(std::filesystem::exists(web.images() / "destination.htm"));

    // Pointing the template at a file that does not exist makes the build fail, so the older
    // Destination.htm written next is what must be served.
    web.camera.m_pageTemplate = (web.dir / "missing.tpl").string();
    qm::test::WriteFile(web.images() / "Destination.htm", "older page");
    Answer older = Get(site, "/doc$1/destination.HTM");
    EXPECT_EQ(older.status, 200);
    EXPECT_EQ(older.Body(), "older page");
}

// A page template that cannot be read makes no page: the answer is 404 with the reason, never
// an empty 200, and the user is told once which setting names the template (the web root for
// the server's own pages; the camera's page template is told by the camera's page builder).
TEST_F(HttpConnection, UnreadableTemplateIsAnsweredAsAnErrorAndToldOnce) {
    // Template says how the template is broken: removed, replaced by a folder, or left as an empty
    // file. templateOf finds the template's path inside whichever fixture the case runs in.
    enum class Template { kMissing, kFolder, kEmpty };
    const struct {
        const char* url;
        std::filesystem::path (*templateOf)(const CWebFixture& web);
        Template made;
        const char* body;
        bool toldAsServerTemplate;
    } cases[] = {
        {"/index.htm", [](const CWebFixture& web) { return web.root() / "index.htm"; },
         Template::kMissing,
         "The page template index.htm cannot be read (No such file or directory).", true},
        {"/INDEX.htm", [](const CWebFixture& web) { return web.root() / "index.htm"; },
         Template::kFolder, "The page template index.htm cannot be read (Is a directory).", true},
        {"/index.htm", [](const CWebFixture& web) { return web.root() / "index.htm"; },
         Template::kEmpty, "The page template index.htm cannot be read (the file is empty).", true},
        {"/doc$1/live.htm", [](const CWebFixture& web) { return web.root() / "doc$" / "live.htm"; },
         Template::kEmpty, "The page template live.htm cannot be read (the file is empty).", true},
        {"/doc$1/live.htm", [](const CWebFixture& web) { return web.root() / "doc$" / "live.htm"; },
         Template::kMissing,
         "The page template live.htm cannot be read (No such file or directory).", true},
        {"/Doc$1/Live.htm", [](const CWebFixture& web) { return web.root() / "doc$" / "live.htm"; },
         Template::kFolder, "The page template live.htm cannot be read (Is a directory).", true},
        {"/doc$1/Destination.htm",
         [](const CWebFixture& web) { return std::filesystem::path(web.camera.m_pageTemplate); },
         Template::kMissing,
         "The page template camera.tpl cannot be read (No such file or directory).", false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh fixture, so a template that one case removes or replaces does not
        // reach the next.
        CWebFixture fixture;
        std::vector<std::string> notices;
        // Notices are collected instead of shown; the last line of the loop installs the defaults
        // again.
        qm::InstallUserServices(
            {.notice = [&](const qm::Notice& notice) { notices.push_back(notice.text); }});
        const std::filesystem::path path = c.templateOf(fixture);
        std::filesystem::remove(path);
        // Without an older page, which would be served in its place.
        std::filesystem::remove(fixture.images() / "Destination.htm");
        if (c.made == Template::kEmpty) {
            qm::test::WriteFile(path, "");
        } else if (c.made == Template::kFolder) {
            std::filesystem::create_directories(path);
        }
        CHttpServerSettings settings;
        settings.root = fixture.root().string();
        CHttpSite site(settings, &fixture.cameras);
        // Asking twice must give the same 404 both times while the notice count checked below
        // stays at one.
        for (int asked = 0; asked < 2; ++asked) {
            Answer answer = Get(site, c.url);
            EXPECT_EQ(answer.status, 404) << c.url;
            EXPECT_EQ(answer.Header("Content-type"), "text/plain; charset=utf-8") << c.url;
            EXPECT_EQ(answer.Body(), c.body) << c.url;
        }
        // This is an ASSERT rather than an EXPECT, so notices[0] is read only when a notice
        // exists. For the camera's own template no notice from the site is expected.
        ASSERT_EQ(notices.size(), c.toldAsServerTemplate ? 1u : 0u) << c.body;
        if (c.toldAsServerTemplate) {
            // The notice names the full template path, where the body names only the file.
            EXPECT_NE(notices[0].find(path.string()), std::string::npos) << notices[0];
            EXPECT_NE(notices[0].find("\"Root directory\" on the web server page of the Program "
                                      "Settings"),
                      std::string::npos)
                << notices[0];
        }
        qm::InstallUserServices({});
    }
}

// "HttpServerIndex" names the index page's template; a change applies to the next request.
TEST_F(HttpConnection, IndexTemplateIsReadAtEachRequest) {
    // The profile key decides where the registry value below is written. The site reads
    // HttpServerIndex at each request, not when the site is built.
    qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    CHttpSite& site = Site();
    EXPECT_EQ(Get(site, "/index.htm").Body(), "<html>index page</html>");
    qm::test::WriteFile(web.dir / "start.htm", "start page");
    // The value names a template outside the web root, and the very next request serves it.
    key.WriteSubKeyString("HttpServerIndex", (web.dir / "start.htm").string(), qm::GetProfileKey());
    EXPECT_EQ(Get(site, "/index.htm").Body(), "start page");
    // With the value removed, the root's index.htm is served again; the URL's case does not
    // matter.
    key.DeleteValue("HttpServerIndex");
    EXPECT_EQ(Get(site, "/Index.htm").Body(), "<html>index page</html>");
}

// "doc$N=switcher" as the only query argument (the password's aside) switches camera N and
// redirects to the page without it, so a reload does not switch again; the path form switches
// and redirects to the index. "HttpServerDisallowAdmin" switches nothing and serves the page
// asked for. Without a password set, the password argument is ignored and not carried on.
TEST_F(HttpConnection, SwitcherInQueryAndPath) {
    struct Case {
        const char* url;
        bool disallowAdmin;
        int status;
        const char* location;
        int toggles;
    };
    // The switch happens only when doc$1=switcher is the sole argument besides Password, in either
    // order. A second argument, the unknown camera doc$2, or disallowAdmin on the query form leave
    // the page served with 200. The redirect keeps the path's own case, as in /Index.htm, and an
    // empty location means no Location header is expected.
    const Case cases[] = {
        {"/index.htm?doc$1=switcher", false, 302, "/index.htm", 1},
        {"/Index.htm?DOC$1=Switcher", false, 302, "/Index.htm", 1},
        {"/index.htm?doc$1=switcher&x=1", false, 200, "", 0},
        {"/index.htm?doc$1=switcher&Password=x", false, 302, "/index.htm", 1},
        {"/index.htm?Password=x&doc$1=switcher", false, 302, "/index.htm", 1},
        {"/index.htm?Password=x&doc$1=switcher&x=1", false, 200, "", 0},
        {"/index.htm?Password=x", false, 200, "", 0},
        {"/index.htm?doc$2=switcher", false, 200, "", 0},
        {"/index.htm?doc$1=switcher", true, 200, "", 0},
        {"/doc$1/switcher", false, 302, "/index.htm", 1},
        {"/doc$1/SWITCHER", false, 302, "/index.htm", 1},
        {"/doc$1/switcher", true, 302, "/index.htm", 0},
    };
    // Each case builds its own site because disallowAdmin comes through the settings the site is
    // built from. The toggle counter is reset so that the count belongs to this request alone.
    for (const Case& c : cases) {
        CHttpServerSettings settings;
        settings.root = web.root().string();
        settings.disallowAdmin = c.disallowAdmin;
        CHttpSite site(settings, &web.cameras);
        web.camera.m_toggles = 0;
        Answer answer = Get(site, c.url);
        EXPECT_EQ(answer.status, c.status) << c.url << " " << c.disallowAdmin;
        EXPECT_EQ(answer.Header("Location"), c.location) << c.url << " " << c.disallowAdmin;
        EXPECT_EQ(web.camera.m_toggles, c.toggles) << c.url << " " << c.disallowAdmin;
        if (c.status == 200) {
            EXPECT_EQ(answer.Body(), "<html>index page</html>") << c.url;
        }
    }
}

// The file a b.htm is expected to be 10 bytes long and to carry a Last-Modified. Date must be 29
// characters, the length of a layout such as "Sun, 06 Nov 1994 08:49:37 GMT" (5 + 3 + 4 + 5 + 9 +
// 3). The Server header is not the configured serverName "cam".
TEST_F(HttpConnection, HeadersOfFilesPagesAndTheLivePicture) {
    CHttpSite& site = Site();
    Answer file = Get(site, "/a%20b.htm");
    EXPECT_EQ(file.Header("Content-type"), "text/html");
    EXPECT_EQ(file.Header("Content-length"), "10");
    EXPECT_FALSE(file.Header("Last-Modified").empty());
    EXPECT_EQ(file.Header("Server"), "Quillmere");
    EXPECT_EQ(file.Header("Date").size(), 29u);

    // An extension with no known type falls back to a generic binary type.
    EXPECT_EQ(Get(site, "/picture.unknownext").Header("Content-type"), "application/octet-stream");

    // The live picture and stored camera pictures are sent without Last-Modified, and the live
    // body is the camera's JPEG byte for byte.
    Answer live = Get(site, "/doc$1/live.jpg");
    EXPECT_EQ(live.Header("Content-type"), "image/jpeg");
    EXPECT_EQ(live.Header("Content-length"), "10");
    EXPECT_EQ(live.Header("Last-Modified"), "");
    EXPECT_EQ(live.Body(), std::string(web.camera.m_live->begin(), web.camera.m_live->end()));
    EXPECT_EQ(Get(site, "/Doc$1/qv_24-12-14_02-03-06_4821.jpg").Header("Last-Modified"), "");

    // The live page is built into a temporary file. Ask records its path while the connection
    // exists, and the file must be gone once the connection is destroyed.
    Answer page = Get(site, "/doc$1/live.htm");
    EXPECT_EQ(page.Header("Content-type"), "text/html") << "the URL's name gives the type";
    EXPECT_FALSE(std::filesystem::exists(page.temporaryFile)) << "deleted with the connection";
    EXPECT_EQ(Get(site, "/index.htm").Header("Content-type"), "text/html");

    // HEAD gives the same Content-length as GET but no body, both for files and for the live
    // picture.
    Answer head = Ask(site, "HEAD /a%20b.htm HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.Header("Content-length"), "10");
    EXPECT_EQ(head.Body(), "");
    EXPECT_EQ(Ask(site, "HEAD /doc$1/live.jpg HTTP/1.0\r\n\r\n").Body(), "");

    // A POST is refused with 501 and an empty body; its 3 body bytes match its Content-Length.
    Answer post = Ask(site, "POST /a%20b.htm HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(post.status, 501);
    EXPECT_EQ(post.Body(), "");
}

// The live picture is sent from the camera's memory, right behind its header, so that the
// whole answer can go out in one write; a part sent moves on across the two. It is recognised
// before the camera's image folder is looked up.
TEST_F(HttpConnection, LivePictureGoesOutFromMemoryBehindItsHeader) {
    CHttpSite& site = Site();
    CHttpConnection connection(site);
    const std::string request = "GET /doc$1/live.jpg HTTP/1.0\r\n\r\n";
    // Fed in a single call, the whole request is complete at once.
    ASSERT_TRUE(connection.Receive(request.data(), request.size()));
    connection.ProcessRequest("127.0.0.1");
    // No folder lookup means live.jpg is recognised before the image folder is resolved.
    EXPECT_EQ(web.camera.m_folderLookups, 0);
    const std::string live(web.camera.m_live->begin(), web.camera.m_live->end());

    // There are two pieces: the header text, then the camera's JPEG buffer itself, which is
    // compared by address.
    CHttpConnection::COutputPiece pieces[2];
    ASSERT_EQ(connection.GetOutputPieces(pieces), 2u);
    const std::string header(pieces[0].data, pieces[0].size);
    EXPECT_EQ(header.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_EQ(header.find("\r\n\r\n"), header.size() - 4);
    EXPECT_EQ(pieces[1].data, reinterpret_cast<const char*>(web.camera.m_live->data()))
        << "not copied";
    EXPECT_EQ(std::string(pieces[1].data, pieces[1].size), live);

    // Acknowledging the header plus 3 bytes crosses into the second piece: the first piece is used
    // up, and the one piece left starts 3 bytes into the JPEG. Sending the rest leaves nothing,
    // and m_bytesSent counts both pieces.
    connection.OnSent(header.size() + 3);
    ASSERT_EQ(connection.GetOutputPieces(pieces), 1u);
    EXPECT_EQ(std::string(pieces[0].data, pieces[0].size), live.substr(3));
    connection.OnSent(live.size() - 3);
    EXPECT_EQ(connection.GetOutputPieces(pieces), 0u);
    EXPECT_EQ(connection.GetRequest().m_bytesSent, header.size() + live.size());
}

TEST_F(HttpConnection, ListingsWhenAllowed) {
    // Listing is allowed here. A file named x <"&> y.txt checks both escapings: its text is
    // HTML-escaped as &lt; &quot; &amp; &gt;, and its link is percent-encoded with space as %20, <
    // as %3C, " as %22, & as %26 and > as %3E.
    CHttpSite& site = Site(true);
    qm::test::WriteFile(web.root() / "plain" / "x <\"&> y.txt", "odd name");
    Answer plain = Get(site, "/plain/");
    EXPECT_EQ(plain.status, 200);
    EXPECT_NE(plain.Body().find(">x &lt;&quot;&amp;&gt; y.txt<"), std::string::npos);
    EXPECT_NE(plain.Body().find("href=\"/plain/x%20%3C%22%26%3E%20y.txt\""), std::string::npos);

    // The camera's listing shows servable pictures and subfolders such as day, but not the other
    // files there, and never the folder's path on disk.
    Answer images = Get(site, "/doc$1/");
    EXPECT_EQ(images.status, 200);
    EXPECT_NE(images.Body().find("qv_24-12-14_02-03-06_4821.jpg"), std::string::npos);
    EXPECT_NE(images.Body().find(">day<"), std::string::npos);
    EXPECT_EQ(images.Body().find("Toto.txt"), std::string::npos);
    EXPECT_EQ(images.Body().find("camera.qlm"), std::string::npos);
    EXPECT_EQ(images.Body().find(web.images().string()), std::string::npos);
}

TEST_F(HttpConnection, DefaultDocumentOfAnImageFolderRedirectsToItsCameraUrl) {
    CHttpSite& site = Site();
    // With the camera's page named index.htm and present, /doc$1/ is redirected to it under the
    // camera URL spelled Doc$1.
    web.camera.m_pageName = "index.htm";
    qm::test::WriteFile(web.images() / "index.htm", "page");
    EXPECT_EQ(Get(site, "/doc$1/").Header("Location"), "/Doc$1/index.htm");
}

TEST_F(HttpConnection, IfModifiedSinceAnswers304UpToTheFileSecond) {
    CHttpSite& site = Site();
    const std::time_t second = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT
    timeval times[2] = {{second, 0}, {second, 0}};
    // utimes sets the access and modification times to the same whole second.
    ASSERT_EQ(utimes((web.root() / "a b.htm").c_str(), times), 0);
    auto ask = [&](const std::string& since) {
        return Ask(site, "GET /a%20b.htm HTTP/1.0\r\nIf-Modified-Since: " + since + "\r\n\r\n");
    };
    // The same second in each of the three date layouts gives 304 with no body. A second earlier,
    // a truncated time, a bad digit, or a missing comma and zone cannot match, so the file is
    // served with 200.
    for (const char* same : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        Answer answer = ask(same);
        EXPECT_EQ(answer.status, 304) << same;
        EXPECT_EQ(answer.Body(), "");
    }
    for (const char* older : {"Sun, 06 Nov 1994 08:49:36 GMT", "Sun, 06 Nov 1994 08:49",
                              "Sun, 06 Nov 1994 08:49:xx GMT", "Sunday 06-Nov-94 08:49:37"}) {
        EXPECT_EQ(ask(older).status, 200) << older;
    }
    // Last-Modified is written in the first layout from that same second.
    EXPECT_EQ(Get(site, "/a%20b.htm").Header("Last-Modified"), FormatHttpDate(second));
}

TEST_F(HttpConnection, EmptyRootServesNoFiles) {
    // Default settings leave the root empty. Any file path, /etc/passwd included, is refused with
    // 400, while the camera's live picture is still served.
    CHttpServerSettings settings;
    CHttpSite site(settings, &web.cameras);
    EXPECT_EQ(Get(site, "/a%20b.htm").status, 400);
    EXPECT_EQ(Get(site, "/etc/passwd").status, 400);
    EXPECT_EQ(Get(site, "/doc$1/live.jpg").status, 200);
}

class HttpLoginRoutes : public HttpConnection {
protected:
    // Routes the site's clock through m_now so tests can move time forward; TearDown installs the
    // default source again.
    void SetUp() override {
        qm::SetTickSource([this] { return m_now; });
    }
    void TearDown() override { qm::SetTickSource({}); }

    std::uint64_t m_now = 5000000;
};

TEST_F(HttpLoginRoutes, EveryRouteIsBehindThePassword) {
    CHttpServerSettings settings;
    settings.root = web.root().string();
    // The hash is made from "se cret". The login URL spells the space as +, and the routes below
    // spell it as %20.
    settings.passwordHash = HashHttpPassword("se cret", 10);
    CHttpSite site(settings, &web.cameras);

    Answer login = Get(site, "/login.htm?Password=se+cret");
    ASSERT_EQ(login.status, 302);
    EXPECT_EQ(login.Header("Location"), "/");
    // The session cookie must be HttpOnly and SameSite=Strict. token keeps only its name=value
    // part, the form a browser sends back.
    std::string cookie = login.Header("Set-Cookie");
    ASSERT_EQ(cookie.rfind("QmSession=", 0), 0u);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    const std::string token = cookie.substr(0, cookie.find(';'));

    // Moving the clock 901 * 1000 ticks on leaves the first token expired, as the checks below
    // expect. The fresh login made afterwards gives the current cookie.
    m_now += 901 * 1000;
    const std::string expired = token;

    const char* routes[] = {"/a%20b.htm",
                            "/plain/",
                            "/index.htm?doc$1=switcher",
                            "/doc$1/live.jpg",
                            "/doc$1/Destination.htm",
                            "/doc$1/switcher",
                            "/doc$1/qv_24-12-14_02-03-06_4821.jpg",
                            "/doc$1/live.htm"};
    const char* methods[] = {"GET", "HEAD", "POST"};
    Answer fresh = Get(site, "/login.htm?Password=se+cret");
    const std::string current = fresh.Header("Set-Cookie").substr(0, 42);
    for (const char* route : routes) {
        for (const char* method : methods) {
            std::string line = std::string(method) + " " + route;
            std::string url = route;
            // The password argument is appended with ? or &, depending on whether the route
            // already has a query.
            std::string withPassword =
                url + (url.find('?') == std::string::npos ? "?" : "&") + "Password=se%20cret";
            std::string wrongPassword =
                url + (url.find('?') == std::string::npos ? "?" : "&") + "Password=wrong";
            // A POST carries a 2-byte body behind its Content-Length; other methods just end the
            // headers with a blank line.
            std::string body =
                std::string(method) == "POST" ? "Content-Length: 2\r\n\r\nxy" : "\r\n";
            auto ask = [&](const std::string& target, const std::string& headers,
                           const std::string& address) {
                return Ask(site,
                           std::string(method) + " " + target + " HTTP/1.0\r\n" + headers + body,
                           address);
            };
            // The login page, told the page asked for (never the switch, which the login would
            // make) and whether a password was refused.
            const std::string target = url.substr(0, url.find('?'));
            // The login redirect carries the path without its query as Target, except for the
            // switch path, which gets no Target.
            const std::string targetArgument =
                target == "/doc$1/switcher" ? "" : "Target=" + target;
            // Expects a 302 to /login.htm with Refused=1 when a password was refused and Target
            // when there is one. With Refused alone the trailing & is dropped, so the switch path
            // with a wrong password goes to /login.htm?Refused=1.
            auto toLogin = [&targetArgument](const Answer& a, bool refused = false) {
                std::string query = (refused ? "Refused=1&" : "") + targetArgument;
                if (!query.empty() && query.back() == '&') {
                    query.pop_back();
                }
                return a.status == 302 &&
                       a.Header("Location") == "/login.htm" + (query.empty() ? "" : "?" + query);
            };
            EXPECT_TRUE(toLogin(ask(url, "", "127.0.0.1"))) << line << " without login";
            m_now += 1000; // a guess a second is never turned away
            EXPECT_TRUE(toLogin(ask(wrongPassword, "", "127.0.0.1"), true)) << line << " wrong";
            EXPECT_TRUE(toLogin(ask(url, "Cookie: " + expired + "\r\n", "127.0.0.1")))
                << line << " expired cookie";
            EXPECT_TRUE(toLogin(ask(url, "Cookie: " + current + "\r\n", "127.0.0.2")))
                << line << " cookie from another address";
            Answer right = ask(withPassword, "", "127.0.0.1");
            EXPECT_FALSE(toLogin(right)) << line << " right password";
            EXPECT_FALSE(right.Header("Set-Cookie").empty()) << line;
            EXPECT_FALSE(toLogin(ask(url, "Cookie: " + current + "\r\n", "127.0.0.1")))
                << line << " cookie";
        }
    }
    // /login.htm itself is served without a session, but with an argument other than a password it
    // is redirected.
    EXPECT_EQ(Get(site, "/login.htm").status, 200) << "the login page itself is served";
    EXPECT_EQ(Get(site, "/login.htm?x=1").status, 302);
}

TEST_F(HttpLoginRoutes, WithoutPasswordNoOneIsRedirectedToLogin) {
    // With no password hash in the settings, no URL is redirected to /login.htm, not even the
    // login URL carrying a password.
    CHttpSite& site = Site();
    for (const char* url : {"/a%20b.htm", "/doc$1/live.jpg", "/login.htm?Password=x"}) {
        EXPECT_NE(Get(site, url).Header("Location"), "/login.htm") << url;
    }
}

} // namespace
