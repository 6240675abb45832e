/*
 * Tests the HTML support the page view uses. A scan finds picture references, in image sources and
 * body backgrounds, as spans of the page text, and a replacement writes new values into those
 * spans. Parsing turns typed addresses into a location and a fragment, and resolution joins a
 * reference to the page it came from, an empty location meaning the view cannot go there. The
 * fetch tests read a page from a temporary directory and fetch each picture under a byte budget.
 * They check the page text naming the copies under a prefix, and stop through a shared cancel
 * flag.
 */
#include "shell/html_page_fetch.h"
#include "shell/html_picture_refs.h"
#include "shell/page_address.h"
#include "support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Besides collecting the values, checks that each reference's begin and end span in the page is
// empty exactly when its value is empty.
std::vector<std::string> Values(const std::string& page) {
    std::vector<std::string> values;
    for (const PictureReference& reference : FindPictureReferences(page)) {
        values.push_back(reference.value);
        EXPECT_EQ(page.substr(reference.begin, reference.end - reference.begin).empty(),
                  reference.value.empty());
    }
    return values;
}

TEST(HtmlPictureReferences, ImageSourcesAndBodyBackgroundsAreFoundAsABrowserReadsThem) {
    using List = std::vector<std::string>;
    // Tags and attribute names match in either case, with double, single or no quotes and spaces
    // around "=". Entities such as &amp; are decoded, and comments and script bodies are skipped.
    // Links, table backgrounds and an img without src give nothing, while a tag cut off at the end
    // of the page still yields its value.
    const std::pair<std::string, List> cases[] = {
        {"<img src=\"a.jpg\"><IMG SRC='b.png'><img alt=x src=c.bmp>", {"a.jpg", "b.png", "c.bmp"}},
        {"<body background=\"back.jpg\"><p>text</p></body>", {"back.jpg"}},
        {"<img src = \"x.jpg?a=1&amp;b=2\" />", {"x.jpg?a=1&b=2"}},
        {"<img\nwidth=4\nsrc=\"/Doc$1/live.jpg\">", {"/Doc$1/live.jpg"}},
        {"<!-- <img src=\"old.jpg\"> --><img src=\"new.jpg\">", {"new.jpg"}},
        {"<script>var s = '<img src=\"no.jpg\">';</script><img src=yes.jpg>", {"yes.jpg"}},
        {"<a href=\"page.htm\">link</a><table background=\"t.jpg\"><img>", {}},
        {"<p>1 < 2 and <img src=\"cut.jpg", {"cut.jpg"}},
        {"", {}},
    };
    for (const auto& [page, expected] : cases) {
        EXPECT_EQ(Values(page), expected) << page;
    }
}

TEST(HtmlPictureReferences, ReplacedValuesKeepTheRestOfThePage) {
    const std::string page = "<img src=\"a.jpg\"> and <img src=b.jpg><body background='c.jpg'>";
    const std::vector<PictureReference> references = FindPictureReferences(page);
    // New values go in the order of the references, and each keeps the quoting it was found with:
    // double, none, single.
    EXPECT_EQ(ReplacePictureReferences(page, references, {"x:0", "x:1", "x:2"}),
              "<img src=\"x:0\"> and <img src=x:1><body background='x:2'>");
}

TEST(PageAddress, TypedAddressesAndReferencesLeadWhereTheViewCanGo) {
    struct Case {
        std::string base;
        std::string reference; // base empty: typed
        std::string location;
        std::string fragment;
    };
    // File URIs are decoded and accepted only for no host or localhost, and a bare host name
    // without scheme leads nowhere. Dot segments collapse, and a relative reference from a file
    // page resolves beside it with its query dropped. A fragment-only reference stays on the base
    // page. Mail links, and file URIs reached from an http page, lead nowhere.
    const Case cases[] = {
        {"", "http://cam.test/a.htm#top", "http://cam.test/a.htm", "top"},
        {"", "/home/user/page.htm", "/home/user/page.htm", ""},
        {"", "file:///home/user/my%20page.htm#x", "/home/user/my page.htm", "x"},
        {"", "file://localhost/tmp/a.htm", "/tmp/a.htm", ""},
        {"", "file://elsewhere/tmp/a.htm", "", ""},
        {"", "www.example.test", "", ""},
        {"", "/home/user/../other/./page.htm", "/home/other/page.htm", ""},
        {"/srv/images/Destination.htm", "pic/a.jpg", "/srv/images/pic/a.jpg", ""},
        {"/srv/images/Destination.htm", "../x%20y.jpg?size=2", "/srv/x y.jpg", ""},
        {"/srv/images/Destination.htm", "/etc/motd", "/etc/motd", ""},
        {"/srv/images/Destination.htm", "#later", "/srv/images/Destination.htm", "later"},
        {"/srv/images/Destination.htm", "http://cam.test/", "http://cam.test/", ""},
        {"/srv/images/Destination.htm", "mailto:someone@example.test", "", ""},
        {"http://cam.test/pages/a.htm", "b.jpg", "http://cam.test/pages/b.jpg", ""},
        {"http://cam.test/pages/a.htm", "file:///etc/passwd", "", ""},
        {"http://cam.test/pages/a.htm", "/x.htm#n", "http://cam.test/x.htm", "n"},
    };
    for (const Case& c : cases) {
        const PageAddress address = c.base.empty() ? ParsePageAddress(c.reference)
                                                   : ResolvePageReference(c.base, c.reference);
        EXPECT_EQ(address.location, c.location) << c.base << " + " << c.reference;
        EXPECT_EQ(address.fragment, c.fragment) << c.base << " + " << c.reference;
    }
}

// A page on disk, its pictures beside it: each is fetched once, a missing one and one past the
// budget point at no copy, and the page names the copies.
class HtmlPageFetch : public testing::Test {
protected:
    void Write(const std::string& name, const std::string& bytes) {
        // Writes the bytes unchanged, in binary mode, to a file of that name in the test
        // directory.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    // The default budget of 64 MiB is far above anything these tests write, so only the budget
    // test ever meets it.
    FetchedPage Fetch(std::uint64_t budget = 64 * qm::kMiB) {
        PageFetchRequest request;
        request.location = (m_dir / "page.htm").string();
        request.namePrefix = "mem:7/";
        request.limits = {1s, 1s, 5s, qm::kMiB};
        request.maxTotalBytes = budget;
        return FetchHtmlPage(request, m_cancel);
    }

    qm::test::TempDir m_dir;
    // Atomic because the cancel test sets it from a second thread while the fetch reads it.
    std::atomic<bool> m_cancel = false;
};

TEST_F(HtmlPageFetch, PicturesAreFetchedOnceAndThePageNamesTheCopies) {
    // a.jpg and ./a.jpg are the same file, so both name copy 0 and it is fetched once. The missing
    // picture is named "missing", and sub/b.png becomes copy 1, in the order pictures are first
    // met.
    Write("page.htm", "<img src=\"a.jpg\"><img src='missing.jpg'><img src=\"./a.jpg\">"
                      "<body background=sub/b.png>");
    Write("a.jpg", "AAAA");
    std::filesystem::create_directory(m_dir / "sub");
    Write("sub/b.png", "BB");
    const FetchedPage fetched = Fetch();
    ASSERT_TRUE(fetched.received);
    EXPECT_EQ(fetched.page.bytes, "<img src=\"mem:7/0\"><img src='mem:7/missing'>"
                                  "<img src=\"mem:7/0\"><body background=mem:7/1>");
    EXPECT_EQ(fetched.page.address, (m_dir / "page.htm").string());
    ASSERT_EQ(fetched.pictures.size(), 2u);
    EXPECT_EQ(fetched.pictures[0].bytes, "AAAA");
    EXPECT_EQ(fetched.pictures[1].bytes, "BB");
    EXPECT_EQ(fetched.pictures[1].address, (m_dir / "sub/b.png").string());
}

TEST_F(HtmlPageFetch, PicturesPastTheBudgetAreLeftOut) {
    const std::string page = "<img src=\"a.jpg\"><img src=\"b.jpg\">";
    Write("page.htm", page);
    Write("a.jpg", std::string(100, 'a'));
    Write("b.jpg", std::string(100, 'b'));
    // The budget is the page's size plus 150, so the first 100-byte picture fits. The second would
    // go past it, so it is left out and named like a missing one.
    const FetchedPage fetched = Fetch(page.size() + 150);
    ASSERT_TRUE(fetched.received);
    ASSERT_EQ(fetched.pictures.size(), 1u);
    EXPECT_EQ(fetched.page.bytes, "<img src=\"mem:7/0\"><img src=\"mem:7/missing\">");
}

TEST_F(HtmlPageFetch, OnlyHtmlPagesAreSearchedForPictures) {
    Write("page.htm", "<img src=\"a.jpg\">");
    Write("a.jpg", "<img src=\"page.htm\">");
    PageFetchRequest request;
    request.location = (m_dir / "a.jpg").string();
    request.namePrefix = "mem:8/";
    // A picture fetched as the page comes back byte for byte, even though its bytes hold an img
    // tag, and none of its references are followed.
    const FetchedPage picture = FetchHtmlPage(request, m_cancel);
    ASSERT_TRUE(picture.received);
    EXPECT_EQ(picture.page.bytes, "<img src=\"page.htm\">");
    EXPECT_TRUE(picture.pictures.empty());
    // A given content type decides, whichever way the address points; without one, the address
    // decides, and one ending in "/" counts as HTML.
    EXPECT_FALSE(IsHtmlFile({"", "", "/x/a.png"}));
    EXPECT_TRUE(IsHtmlFile({"", "", "http://cam.test/"}));
    EXPECT_TRUE(IsHtmlFile({"", "text/html; charset=utf-8", "http://cam.test/a.jpg"}));
    EXPECT_FALSE(IsHtmlFile({"", "image/jpeg", "http://cam.test/page.htm"}));
}

// A page that never arrives (a FIFO nobody writes) ends when the fetch is cancelled.
TEST_F(HtmlPageFetch, CancelledFetchEndsAndShowsNothing) {
    // Opening a FIFO for reading blocks until a writer appears, and none ever does. Only the flag,
    // set after 200 ms, can end the fetch, which then reports the page as not received and
    // cancelled.
    ASSERT_EQ(::mkfifo((m_dir / "page.htm").c_str(), 0600), 0);
    std::thread canceller([this] {
        std::this_thread::sleep_for(200ms);
        m_cancel = true;
    });
    PageFetchRequest request;
    request.location = (m_dir / "page.htm").string();
    request.namePrefix = "mem:9/";
    const FetchedPage fetched = FetchHtmlPage(request, m_cancel);
    canceller.join();
    EXPECT_FALSE(fetched.received);
    EXPECT_TRUE(fetched.cancelled);
}

} // namespace
