/*
 * Checks that GetSystemErrorText gives the C library's text for an errno value plus a line break,
 * and empty text for numbers it does not know. It also checks that FormatString builds
 * printf-style text of any length.
 */
#include "platform/format_string.h"
#include "platform/system_error_text.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(SystemErrorText, KnownNumbersGiveTheSystemTextWithALineBreak) {
    EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory\n");
    EXPECT_EQ(GetSystemErrorText(ENOSPC), "No space left on device\n");
}

TEST(SystemErrorText, UnknownNumbersGiveAnEmptyText) {
    EXPECT_EQ(GetSystemErrorText(99999), "");
    EXPECT_EQ(GetSystemErrorText(0xFFFFFFFF), "");
}

TEST(FormatString, FormatsIntoAStringOfAnyLength) {
    EXPECT_EQ(qm::FormatString("%s%s /deinstall", "/opt/qm/", "Quillmere"),
              "/opt/qm/Quillmere /deinstall");
    // "7-" plus 5000 characters gives 5002, well past a small fixed buffer.
    EXPECT_EQ(qm::FormatString("%d-%s", 7, std::string(5000, 'x').c_str()).size(), 5002u);
    EXPECT_EQ(qm::FormatString("%s", ""), "");
}

} // namespace
