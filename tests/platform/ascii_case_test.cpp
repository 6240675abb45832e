#include "platform/ascii_case.h"

#include <gtest/gtest.h>

namespace {

// Protocol names and file extensions compare by ASCII alone: bytes of UTF-8 names are never
// folded, whatever the locale.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(qm::AsciiLower("Content-TYPE: \xC3\x84Z"), "content-type: \xC3\x84z");
    EXPECT_TRUE(qm::EqualsNoCase("FTP", "ftp"));
    EXPECT_FALSE(qm::EqualsNoCase("\xC3\x84", "\xC3\xA4"));
    EXPECT_FALSE(qm::EqualsNoCase("http", "https"));
}

TEST(AsciiCase, PrefixNeedsTheWholePrefix) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    };
    for (const Case& c : {Case{"FTP://host", "ftp://", true}, Case{"ftp:/", "ftp://", false},
                          Case{"Plain:secret", "plain:", true}, Case{"", "", true},
                          Case{"xplain:", "plain:", false}}) {
        EXPECT_EQ(qm::StartsWithNoCase(c.text, c.prefix), c.starts) << c.text;
    }
}

} // namespace
