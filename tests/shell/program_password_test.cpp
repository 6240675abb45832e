/*
 * Checks that a stored program password is read by LoadProgramPasswordHash as a hash, written back
 * over the old value, and then compared by IsProgramPassword. The stored value is either scrambled
 * or "plain:" followed by clear text. Each case writes the registry value by hand before the first
 * load.
 */
#include "engine/password_scrambler.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/program_password.h"

#include <gtest/gtest.h>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

struct StoredCase {
    const char* name;
    std::string stored;
};

void PrintTo(const StoredCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramPassword : public testing::TestWithParam<StoredCase> {};

TEST_P(ProgramPassword, OlderFormsWorkAndAreReplacedByTheirHash) {
    qm::SetProfileKey(kProgramKey);
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(kProgramKey);
    key.WriteString("Password", GetParam().stored);

    // This first load converts the older form and rewrites Password, so the value read back at 34
    // must already be the hash.
    const std::string hash = LoadProgramPasswordHash();
    EXPECT_TRUE(IsProgramPassword(hash, "Gate 7"));
    // Comparison is case-sensitive, and an empty guess never matches.
    EXPECT_FALSE(IsProgramPassword(hash, "gate 7"));
    EXPECT_FALSE(IsProgramPassword(hash, ""));
    const std::string kept = key.ReadString("Password");
    EXPECT_EQ(kept, hash);
    EXPECT_EQ(kept.find("Gate"), std::string::npos) << "no clear text stays";
    EXPECT_EQ(LoadProgramPasswordHash(), hash) << "a hash stays as it is";
}

INSTANTIATE_TEST_SUITE_P(Forms, ProgramPassword,
                         testing::Values(StoredCase{"scrambled", ScramblePassword("Gate 7")},
                                         StoredCase{"plain", "plain:Gate 7"}),
                         [](const auto& info) { return std::string(info.param.name); });

// This test writes nothing to Password, so the load must give the empty string.
TEST(ProgramPasswordNone, AnEmptyValueMeansNoPassword) {
    qm::SetProfileKey(kProgramKey);
    EXPECT_EQ(LoadProgramPasswordHash(), "");
}

} // namespace
