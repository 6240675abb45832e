/*
 * Four threads each append 200 lines of 2000 identical letters to one log at the same time.
 * Afterwards every line must be found whole in either the moved-aside log or the current one.
 */
#include "engine/error_log.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(ErrorLog, ConcurrentWritersNeverLoseOrMixLines) {
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 200;
    qm::test::TempDir dir;
    const std::filesystem::path log = dir / "QLM_Err.log";
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            // Each thread uses its own letter, so a line that mixes two writers shows as a
            // different character.
            std::string text(2000, static_cast<char>('a' + t));
            for (int i = 0; i < kLinesEach; ++i) {
                AppendErrorLogLine(log, text);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // 1.6 MB: the log was moved aside once on its way, and every line is in one of the two.
    int lines = 0;
    for (const char* name : {"QLM_Err.log.1", "QLM_Err.log"}) {
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line); ++lines) {
            // The first ": " comes after the seconds of the time stamp, because the stamp's inner
            // colons are followed by digits.
            std::string text = line.substr(line.find(": ") + 2);
            ASSERT_EQ(text.size(), 2000u);
            EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << "mixed line";
        }
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "QLM_Err.log.1"));
    // 800 lines total: the log must have been moved aside once and no lines lost.
    EXPECT_EQ(lines, kThreads * kLinesEach);
}

} // namespace
