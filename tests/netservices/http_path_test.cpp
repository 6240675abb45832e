/*
 * Tests ResolveInside, which maps a URL path onto a file under a root folder. It returns a status
 * (0 when found), the full path, whether the path is a folder and the part below the root.
 * PathToUrl does the reverse with percent-encoding, and EscapeMarkup escapes text for HTML.
 */
#include "netservices/http_path.h"
#include "netservices/http_test_site.h"
#include "platform/text_escape.h"

#include <gtest/gtest.h>

namespace {

using qm::test::CWebFixture;

TEST(HttpPath, NoUrlLeavesItsBase) {
    CWebFixture web;
    const std::string root = web.root().string();
    struct Case {
        const char* url;
        int status;
    };
    // Climbing out by slash or backslash gives 400, as does a control character; the double-slash
    // path stays inside and is merely not found; a dot-name gives 403 even when reached through
    // dot segments.
    const Case cases[] = {
        {"/../canary.txt", 400},      {"/..\\canary.txt", 400}, {"/sub/../../canary.txt", 400},
        {"//etc/passwd", 404},        {"/link-out.txt", 400},   {"/dir-out/canary.txt", 400},
        {"/..\\..\\canary.txt", 400}, {"/x\x01.htm", 400},      {"/.secret", 403},
        {"/sub/./../.secret", 403},
    };
    for (const Case& c : cases) {
        CResolvedPath resolved = ResolveInside(root, c.url);
        EXPECT_EQ(resolved.status, c.status) << c.url;
        // Whatever the status, any path returned starts with the root.
        EXPECT_TRUE(resolved.path.empty() || resolved.path.rfind(root, 0) == 0) << c.url;
    }
}

TEST(HttpPath, PartsThatDoNotExistAreCutBackToAFile) {
    CWebFixture web;
    const std::string root = web.root().string();
    // Parts after an existing file are dropped, so the file itself is served.
    CResolvedPath file = ResolveInside(root, "/a b.htm/more/parts");
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.path, root + "/a b.htm");
    EXPECT_EQ(ResolveInside(root, "/sub/missing.htm").status, 404);
    EXPECT_EQ(ResolveInside(root, "/sub\\index.htm").path, root + "/sub/index.htm");
    CResolvedPath folder = ResolveInside(root, "/sub/");
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folder.relative, "sub");
    // An empty root is refused with 400.
    EXPECT_EQ(ResolveInside("", "/index.htm").status, 400);
}

// URLs name files without regard to case; a file's own spelling is taken when it exists.
TEST(HttpPath, NamesAreFoundInAnyCase) {
    CWebFixture web;
    const std::string root = web.root().string();
    qm::test::WriteFile(web.root() / "sub" / "Index.htm", "other spelling");
    struct Case {
        const char* url;
        const char* found; // below root; nullptr: 404
    };
    // A name that exists in exactly the asked spelling wins over a case-insensitive match, and
    // hidden names stay unreachable in any case.
    const Case cases[] = {
        {"/SUB/index.htm", "sub/index.htm"},
        {"/sub/Index.htm", "sub/Index.htm"},
        {"/A B.HTM", "a b.htm"},
        {"/SUB/missing.htm", nullptr},
        {"/.SECRET", nullptr},
    };
    for (const Case& c : cases) {
        CResolvedPath resolved = ResolveInside(root, c.url);
        if (c.found) {
            EXPECT_EQ(resolved.status, 0) << c.url;
            EXPECT_EQ(resolved.path, root + "/" + c.found) << c.url;
        } else {
            EXPECT_NE(resolved.status, 0) << c.url;
        }
    }
}

TEST(HttpPath, UrlsOfPathsArePercentEncoded) {
    // Space, # and ? are percent-encoded while $ passes unchanged, and the root part of the path
    // is replaced by the given base.
    EXPECT_EQ(PathToUrl("/srv/images", "/Doc$1/", "/srv/images/day/a b#?.jpg"),
              "/Doc$1/day/a%20b%23%3F.jpg");
    EXPECT_EQ(PathToUrl("/srv/root", "/", "/srv/root/sub/index.htm"), "/sub/index.htm");
    EXPECT_EQ(qm::EscapeMarkup("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

} // namespace
