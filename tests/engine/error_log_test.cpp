#include "engine/error_log.h"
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

TEST(ErrorLog, AnUnwritableLogIsIgnored) {
    AppendErrorLogLine("/nonexistent-folder/QLM_Err.log", "lost quietly");
}

} // namespace
