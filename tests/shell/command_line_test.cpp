/*
 * Checks ParseCommandLine against a table of argument lists, each parsed with "/home/alarm/work"
 * as the working folder. Each row gives the four switch flags, the resolved file name and the
 * ReopensPreviousRun result it expects. The suite makes one named test per row. The rows pin down
 * four rules: switches match in any case but only as whole arguments, a path that contains a
 * switch name is a file, a relative name is resolved against the working folder at parse time, and
 * only the first file is kept.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace {

// One argument list and every outcome expected from it; name becomes the generated test's name.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool install, deinstall, autoStart, silent;
    std::string fileName;
    bool reopens;
};

// gtest finds this PrintTo by argument-dependent lookup, so failure messages show the row name
// instead of a byte dump of the struct.
void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineArguments, SwitchesAreWholeArgumentsAndEverythingElseIsAFile) {
    const ArgumentsCase& c = GetParam();
    const CCommandLine line = ParseCommandLine(c.arguments, "/home/alarm/work");
    EXPECT_EQ(line.install, c.install);
    EXPECT_EQ(line.deinstall, c.deinstall);
    EXPECT_EQ(line.autoStart, c.autoStart);
    EXPECT_EQ(line.silent, c.silent);
    EXPECT_EQ(line.fileName, c.fileName);
    // Per the table, the empty list and "/install x.qlm" reopen the previous run, while "/a",
    // "/DEINSTALL" or a file on its own do not.
    EXPECT_EQ(line.ReopensPreviousRun(), c.reopens);
}

// The name generator returns the row names as they stand, so each name must be a valid gtest name
// (letters and digits only) and unique within the table.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineArguments,
    testing::Values(ArgumentsCase{"empty", {}, false, false, false, false, "", true},
                    ArgumentsCase{"startList", {"/a"}, false, false, true, false, "", false},
                    ArgumentsCase{"anyCase", {"/A", "/s"}, false, false, true, true, "", false},
                    ArgumentsCase{"installWithFile",
                                  {"/install", "x.qlm"},
                                  true,
                                  false,
                                  false,
                                  false,
                                  "/home/alarm/work/x.qlm",
                                  true},
                    ArgumentsCase{
                        "deinstall", {"/DEINSTALL"}, false, true, false, false, "", false},
                    ArgumentsCase{"pathHoldingASwitchName",
                                  {"/home/alarm/cam.qlm"},
                                  false,
                                  false,
                                  false,
                                  false,
                                  "/home/alarm/cam.qlm",
                                  false},
                    ArgumentsCase{"pathHoldingDeinstall",
                                  {"/srv/deinstall/c.qlm"},
                                  false,
                                  false,
                                  false,
                                  false,
                                  "/srv/deinstall/c.qlm",
                                  false},
                    ArgumentsCase{"relativeNameResolvedNow",
                                  {"../cams/Door.qlm"},
                                  false,
                                  false,
                                  false,
                                  false,
                                  "/home/alarm/cams/Door.qlm",
                                  false},
                    ArgumentsCase{"onlyTheFirstFile",
                                  {"a.qlm", "/b.qlm"},
                                  false,
                                  false,
                                  false,
                                  false,
                                  "/home/alarm/work/a.qlm",
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
