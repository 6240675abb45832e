/*
 * Checks how qm::QuoteExecArgument quotes single Exec arguments, case by case, and that a desktop
 * entry written by qm::WriteDesktopEntry passes desktop-file-validate and holds the expected Exec
 * line. The second test runs the validator as a child process and skips itself when the program
 * cannot be found.
 */
#include "platform/child_process.h"
#include "platform/desktop_entry.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedAsTheDesktopEntryRulesRead) {
    // Plain paths stay bare. An empty argument becomes a quoted empty string, and a space or
    // single quote forces quotes. A % is doubled to %%. Inside quotes, a double quote, $, ` or
    // backslash gets a backslash, which the entry's own string escaping doubles again: $ is
    // written as \\$ and one backslash as four.
    struct Case {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/opt/qm/Quillmere", "/opt/qm/Quillmere"},
        {"/a", "/a"},
        {"", "\"\""},
        {"/home/u/My Cams/Quillmere", "\"/home/u/My Cams/Quillmere\""},
        {"100%", "100%%"},
        {"a\"b$c`d", "\"a\\\\\"b\\\\$c\\\\`d\""},
        {"back\\slash", "\"back\\\\\\\\slash\""},
        {"it's", "\"it's\""},
    };
    for (const Case& c : cases) {
        // Streaming the argument names the failing case in the test output.
        EXPECT_EQ(qm::QuoteExecArgument(c.argument), c.quoted) << c.argument;
    }
}

TEST(DesktopEntry, WrittenEntriesPassTheDesktopFileValidator) {
    if (qm::FindProgram("desktop-file-validate").empty()) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    qm::test::TempDir dir;
    std::filesystem::path file = dir / "Quillmere.desktop";
    ASSERT_TRUE(qm::WriteDesktopEntry(file, "Quillmere",
                                      {"/home/u/My Cams/Quill$mere", "/a", "50%", "x\\y\"z"}));
    qm::ChildOutcome outcome =
        qm::RunChildProcess({"desktop-file-validate", file.string()}, "", std::chrono::seconds(30));
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.output << outcome.errors;
    // The validator must print nothing at all, not even warnings.
    EXPECT_EQ(outcome.output + outcome.errors, "");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // All four arguments appear quoted by the rules above, separated by single spaces on one Exec
    // line that ends in a newline.
    EXPECT_NE(text.str().find("Exec=\"/home/u/My Cams/Quill\\\\$mere\" /a 50%% "
                              "\"x\\\\\\\\y\\\\\"z\"\n"),
              std::string::npos)
        << text.str();
}

} // namespace
