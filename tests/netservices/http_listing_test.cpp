/*
 * Checks the HTML folder listing. FormatListingEntry turns one entry into a fixed-width line of
 * time, size text and link. BuildListing reads a real temporary folder, filters its entries
 * through a predicate and wraps the lines in a page. The page's title, default-document note,
 * parent link and icons depend on the base URL and the icon flag.
 */
#include "netservices/http_listing.h"
#include "netservices/http_test_site.h"

#include <gtest/gtest.h>

namespace {

using qm::test::WriteFile;

const auto kEverything = [](const CListingEntry&) { return true; };

TEST(HttpListing, SizeTextsFollowTheSize) {
    struct Case {
        CListingEntry entry;
        const char* size;
    };
    // Anything below 1024 bytes, here 100 and 1023, shows an escaped "< 1K", 2048 shows 2K, 2^32
    // shows an escaped "> 4GB", and a folder shows Folder whatever its size.
    const Case cases[] = {
        {{"f", false, 2048, 0}, "      2K"},
        {{"f", false, 100, 0}, "    &lt; 1K"},
        {{"f", false, 1023, 0}, "    &lt; 1K"},
        {{"f", true, 0, 0}, "  Folder"},
        {{"f", false, 0x100000000ull, 0}, "   &gt; 4GB"},
    };
    for (const Case& c : cases) {
        // The size text is searched with a space on each side, so a column that ran into its
        // neighbours would fail.
        EXPECT_NE(FormatListingEntry(c.entry, "/", false).find(std::string(" ") + c.size + " "),
                  std::string::npos)
            << c.size;
    }
}

TEST(HttpListing, NamesAreEscapedAndLinksEncoded) {
    // Every markup-special character appears in the name, so the test shows that the visible name
    // is entity-escaped while the href percent-encodes the same characters.
    CListingEntry entry{"a <\"b\"> & c.txt", false, 10, 784111777};
    std::string line = FormatListingEntry(entry, "/my dir/", false);
    EXPECT_EQ(line, " 11/06/94 08:49      &lt; 1K <a "
                    "href=\"/my%20dir/a%20%3C%22b%22%3E%20%26%20c.txt\">a &lt;&quot;b&quot;&gt; "
                    "&amp; c.txt</a>\n");
}

TEST(HttpListing, RootAndSubFoldersDifferOnlyInNoteAndParentLink) {
    qm::test::TempDir dir;
    WriteFile(dir / "b.txt", "b");
    WriteFile(dir / ".hidden", "h");
    WriteFile(dir / "inner" / "x", "x");
    // The host holds angle brackets to prove the title and heading escape it; false leaves icons
    // out, so no img tag may appear.
    std::string root =
        BuildListing(dir.Path().string(), "/", "http://cam<host>", false, kEverything);
    EXPECT_NE(root.find("<title>http://cam&lt;host&gt;/</title>"), std::string::npos);
    EXPECT_NE(root.find("<h1>http://cam&lt;host&gt;/</h1>"), std::string::npos);
    EXPECT_NE(root.find("does not contain a default document"), std::string::npos);
    EXPECT_EQ(root.find("Parent Folder"), std::string::npos);
    EXPECT_EQ(root.find(".hidden"), std::string::npos);
    EXPECT_EQ(root.find("<img"), std::string::npos);
    EXPECT_LT(root.find(">b.txt<"), root.find(">inner<"));
    EXPECT_NE(root.find("  Folder <a href=\"/inner\">inner</a>"), std::string::npos);

    std::string sub = BuildListing(dir.Path().string(), "/top/sub dir/", "http://host:8080", true,
                                   [](const CListingEntry& e) { return e.name != "b.txt"; });
    EXPECT_NE(sub.find("<title>http://host:8080/top/sub dir/</title>"), std::string::npos);
    EXPECT_EQ(sub.find("does not contain a default document"), std::string::npos);
    // With its trailing slash removed, the base "/top/sub dir/" gives a parent link to "/top/",
    // the folder that contains it.
    EXPECT_NE(sub.find("<a href=\"/top/\"><img src=\"/SvrAdmin/Prev.gif\""), std::string::npos)
        << "the parent folder is the folder above, not this one";
    EXPECT_NE(sub.find("/SvrAdmin/Folder.gif"), std::string::npos);
    EXPECT_EQ(sub.find("b.txt"), std::string::npos);
}

TEST(HttpListing, EmptyFolderSaysSo) {
    qm::test::TempDir dir;
    EXPECT_NE(BuildListing(dir.Path().string(), "/e", "h", false, kEverything)
                  .find("<strong>empty</strong>"),
              std::string::npos);
}

} // namespace
