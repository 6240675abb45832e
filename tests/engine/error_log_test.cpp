#include "engine/error_log.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(ErrorLog, EachCallAppendsOneLineStartingWithTheLocalTime) {
    qm::test::TempDir dir;
    std::filesystem::path log = dir / "QLM_Err.log";
    AppendErrorLogLine(log, "SMTP failed");
    AppendErrorLogLine(log, "ConvertImages failed");
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, stamped)) << lines[0];
    EXPECT_EQ(match[1], "SMTP failed");
    ASSERT_TRUE(std::regex_match(lines[1], match, stamped)) << lines[1];
    EXPECT_EQ(match[1], "ConvertImages failed");
}

// A failure repeated for days (a full disk) cannot fill the disk with its lines: the log is
// moved aside once it reaches a megabyte, and the newest lines are always in the log itself.
TEST(ErrorLog, AFullLogIsMovedAsideAndBegunAnew) {
    qm::test::TempDir dir;
    const std::filesystem::path log = dir / "QLM_Err.log";
    const std::string text(200, 'e');
    for (int line = 0; line < 12000; ++line) {
        AppendErrorLogLine(log, text + std::to_string(line));
    }
    const std::filesystem::path previous = dir / "QLM_Err.log.1";
    ASSERT_TRUE(std::filesystem::exists(previous));
    EXPECT_LE(std::filesystem::file_size(log), 1024u * 1024u);
    EXPECT_LE(std::filesystem::file_size(previous), 1024u * 1024u);
    EXPECT_GT(std::filesystem::file_size(previous), 1024u * 1024u - 300u);
    std::ifstream in(log);
    std::string last;
    for (std::string line; std::getline(in, line);) {
        last = line;
    }
    EXPECT_TRUE(last.ends_with(text + "11999")) << last;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

// A log that cannot be written loses its line quietly: nothing is thrown, nothing in its place
// is touched, and the next line into a writable log is written as ever.
TEST(ErrorLog, AnUnwritableLogIsIgnored) {
    qm::test::TempDir dir;
    const std::filesystem::path file = dir / "file";
    std::ofstream(file) << "kept";
    const std::filesystem::path folder = dir / "QLM_Err.log";
    std::filesystem::create_directory(folder);
    struct Case {
        const char* name;
        std::filesystem::path log;
    };
    const Case cases[] = {{"in a folder that is a file", file / "QLM_Err.log"},
                          {"a folder under the log's name", folder},
                          {"a full disk", "/dev/full"}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_NO_THROW(AppendErrorLogLine(each.log, "lost quietly"));
    }
    EXPECT_EQ(qm::test::ReadFile(file), "kept");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2);

    const std::filesystem::path writable = dir / "next.log";
    AppendErrorLogLine(writable, "written");
    EXPECT_TRUE(qm::test::ReadFile(writable).ends_with(": written\n"));
}

} // namespace
