#include "engine/pending_work_list.h"

#include <gtest/gtest.h>

namespace {

TEST(PendingWorkList, ReadsTheEntriesOfTodoAndNamesEveryOtherLine) {
    // Lines are trimmed of blanks and CRLF. The upper-case QV line repeats a path in another case:
    // it is dropped and is neither an entry nor junk. Blank lines vanish. A value with letters, a
    // missing path, a missing value, and every line from another section onward go to junk.
    const PendingWorkList list = ParsePendingWorkList("stray before the section\r\n"
                                                      "[Todo]\r\n"
                                                      "241214/ts_24-12-14_02-03-06.jpg = 65666\r\n"
                                                      "  qv_24-12-14_02-03-06_4821.jpg=2  \r\n"
                                                      "\r\n"
                                                      "QV_24-12-14_02-03-06_4821.JPG = 7\r\n"
                                                      "ts_24-12-14_02-03-07.jpg = 12abc\r\n"
                                                      "no equals sign\r\n"
                                                      "= 5\r\n"
                                                      "ts_24-12-14_02-03-08.jpg =\r\n"
                                                      "[Other]\r\n"
                                                      "ts_24-12-14_02-03-09.jpg = 2\r\n");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].relativePath, "241214/ts_24-12-14_02-03-06.jpg");
    EXPECT_EQ(list.entries[0].value, 65666);
    EXPECT_EQ(list.entries[1].relativePath, "qv_24-12-14_02-03-06_4821.jpg");
    EXPECT_EQ(list.entries[1].value, 2) << "a path named twice counts by its first line";
    EXPECT_EQ(list.junk,
              (std::vector<std::string>{
                  "stray before the section", "ts_24-12-14_02-03-07.jpg = 12abc", "no equals sign",
                  "= 5", "ts_24-12-14_02-03-08.jpg =", "[Other]", "ts_24-12-14_02-03-09.jpg = 2"}));
}

TEST(PendingWorkList, WhatIsWrittenReadsBackInTheOrderTheListAlwaysHad) {
    // Worked: 130 | 2 << 16 is 130 + 131072 = 131202, the number written in the text.
    const std::vector<PendingWork> entries = {{"a.jpg", 2}, {"241214/b.png", 130 | 2 << 16}};
    const std::string text = FormatPendingWorkList(entries);
    // The text lists b.png before a.jpg, and parsing keeps that order.
    EXPECT_EQ(text, "[Todo]\r\n241214/b.png = 131202\r\na.jpg = 2\r\n");
    const PendingWorkList list = ParsePendingWorkList(text);
    EXPECT_TRUE(list.junk.empty());
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].relativePath, "241214/b.png");
    EXPECT_EQ(list.entries[1].value, 2);
}

} // namespace
