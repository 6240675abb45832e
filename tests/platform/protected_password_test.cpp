/*
 * Tests sealing a password with a per-user key kept in the XDG config folder, and opening it
 * again. The fixture points XDG_CONFIG_HOME at a fresh folder before each test; pointing it
 * elsewhere mid-test gives a second user with no key yet.
 */
#include "platform/protected_password.h"
#include "platform/xdg_folders.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class ProtectedPassword : public testing::Test {
protected:
    void SetUp() override { UseConfig(m_home / "first"); }
    void TearDown() override { qm::test::UseTemporaryHome(); }

    void UseConfig(const fs::path& folder) { setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }

    qm::test::TempDir m_home;
};

TEST_F(ProtectedPassword, RoundTripsAndHidesTheClearText) {
    for (const std::string& password : std::initializer_list<std::string>{
             "", "a", "secret password", "ä/?&#%+", std::string(300, 'x')}) {
        std::optional<std::string> sealed = qm::ProtectForUser(password);
        ASSERT_TRUE(sealed);
        EXPECT_TRUE(qm::IsProtectedForUser(*sealed));
        // Shorter passwords are not searched for, as so few characters could occur in the sealed
        // text by chance.
        if (password.size() > 3) {
            EXPECT_EQ(sealed->find(password), std::string::npos);
        }
        EXPECT_EQ(qm::UnprotectForUser(*sealed), password);
    }
}

TEST_F(ProtectedPassword, SealingTwiceGivesDifferentBytes) {
    // Two failed seals would both be empty and compare equal, so this check fails then too.
    EXPECT_NE(qm::ProtectForUser("same"), qm::ProtectForUser("same"));
}

TEST_F(ProtectedPassword, KeyFileIsPrivateToTheUser) {
    ASSERT_TRUE(qm::ProtectForUser("x"));
    struct stat info {};
    ASSERT_EQ(stat((m_home / "first/quillmere/password.key").c_str(), &info), 0);
    // Only the owner may read or write the key, which holds 32 bytes.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
}

TEST_F(ProtectedPassword, ClearTextIsNotTakenForSealed) {
    EXPECT_FALSE(qm::IsProtectedForUser("secret"));
    EXPECT_FALSE(qm::IsProtectedForUser(""));
    EXPECT_FALSE(qm::UnprotectForUser("secret"));
}

TEST_F(ProtectedPassword, AnotherUsersKeyOrDamageOpensNothing) {
    std::string sealed = qm::ProtectForUser("secret").value();
    std::string damaged = sealed;
    // One flipped bit in the middle, or a cut to ten characters, must make opening fail.
    damaged[damaged.size() / 2] ^= 1;
    EXPECT_FALSE(qm::UnprotectForUser(damaged));
    EXPECT_FALSE(qm::UnprotectForUser(sealed.substr(0, 10)));

    // The second folder has no key until sealing makes one; neither state opens the first seal.
    UseConfig(m_home / "second");
    EXPECT_FALSE(qm::UnprotectForUser(sealed));
    ASSERT_TRUE(qm::ProtectForUser("other"));
    EXPECT_FALSE(qm::UnprotectForUser(sealed));
}

TEST_F(ProtectedPassword, WidelyReadableKeyIsNotUsed) {
    std::string sealed = qm::ProtectForUser("secret").value();
    // The key's bytes stay the same; only its wider read permission makes it refused.
    fs::permissions(m_home / "first/quillmere/password.key", fs::perms::others_read,
                    fs::perm_options::add);
    EXPECT_FALSE(qm::UnprotectForUser(sealed));
}

} // namespace
