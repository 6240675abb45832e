/*
 * Tests SplitArguments on a table of command strings. Arguments split at blanks and tabs outside
 * double quotes, and the quotes themselves are removed. A further test shows that
 * BuildProgramArguments keeps the program path whole and splits only the argument string.
 */
#include "engine/program_arguments.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> expected;
};

// Lets gtest print each parameter by its text in test output and failure messages.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.text));
}

class ProgramArguments : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ProgramArguments, SplitAtBlanksOutsideQuotes) {
    EXPECT_EQ(SplitArguments(GetParam().text), GetParam().expected) << GetParam().text;
}

// Quotes join with the text around them; semicolons and $( ) are ordinary characters that pass
// through.
INSTANTIATE_TEST_SUITE_P(
    Engine, ProgramArguments,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"  \t ", {}},
                      SplitCase{"-a  -b\t&ImageName&", {"-a", "-b", "&ImageName&"}},
                      SplitCase{"\"two words\" x", {"two words", "x"}},
                      SplitCase{"pre\"mid dle\"post", {"premid dlepost"}},
                      // An empty pair of quotes is an empty argument of its own.
                      SplitCase{"\"\" z", {"", "z"}},
                      // An unclosed quote runs to the end.
                      SplitCase{"a \"b c", {"a", "b c"}}, SplitCase{"a;b $(x)", {"a;b", "$(x)"}}));

TEST(ProgramArgumentsBuild, TheProgramStaysOneArgumentWithBlanks) {
    // The program path is kept whole although it has blanks; only the argument string is split at
    // blanks outside quotes.
    EXPECT_EQ(BuildProgramArguments(nullptr, "/opt/my tools/run it", "-x \"y z\"", nullptr),
              (std::vector<std::string>{"/opt/my tools/run it", "-x", "y z"}));
}

} // namespace
