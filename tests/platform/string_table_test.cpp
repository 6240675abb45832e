/*
 * Checks that the string table loads the .txt files of the chosen folder, unescapes backslash
 * sequences and fills format fields by id, gives empty text for ids it lacks, and that
 * ProgramFolder ends in a separator.
 */
#include "platform/string_table.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(StringTable, ReadsEveryFileAndUnescapes) {
    qm::test::TempDir folder;
    std::ofstream(folder / "a.txt") << "# comment\n100\tFirst line\\nSecond\\ttab \\\\ end\n";
    std::ofstream(folder / "b.txt") << "2019\tCould not connect to %s: %d\nnot-a-number\tx\n";
    // Another extension keeps id 7 out of the table, so LoadString(7) below is empty.
    std::ofstream(folder / "c.ignored") << "7\tnot loaded\n";
    qm::SetStringTableFolder(folder.Path());

    EXPECT_EQ(qm::LoadString(100), "First line\nSecond\ttab \\ end");
    EXPECT_EQ(qm::FormatString(2019, "ftp.example", 21), "Could not connect to ftp.example: 21");
    EXPECT_EQ(qm::LoadString(7), "");
    EXPECT_EQ(qm::LoadString(99999), "");
}

TEST(StringTable, ProgramFolderIsTheExecutablesFolderWithSeparator) {
    std::string folder = qm::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder must hold test_platform, the binary this test runs in.
    EXPECT_TRUE(std::filesystem::exists(folder + "test_platform"));
}

} // namespace
