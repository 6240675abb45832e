/*
 * Round-trip tests for ScramblePassword and UnscramblePassword. Each password byte becomes four
 * stored characters, and no stored character is NUL. Ordinary passwords give printable text.
 * Unscrambling ignores an incomplete last group and returns the rest of a PLAIN: prefix as it is.
 */
#include "engine/password_scrambler.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordScrambler, EmptyStaysEmpty) {
    EXPECT_EQ(ScramblePassword(""), "");
    EXPECT_EQ(UnscramblePassword(""), "");
}

TEST(PasswordScrambler, EveryByteAtEveryPositionUpToOneHundredSurvives) {
    // 100 positions times 256 byte values gives 25600 round trips; each password ends at the byte
    // being varied.
    for (int position = 0; position < 100; ++position) {
        std::string password(static_cast<size_t>(position) + 1, 'x');
        for (int byte = 0; byte < 256; ++byte) {
            password[static_cast<size_t>(position)] = static_cast<char>(byte);
            std::string stored = ScramblePassword(password);
            ASSERT_EQ(stored.size(), password.size() * 4);
            ASSERT_EQ(stored.find('\0'), std::string::npos) << position << " " << byte;
            ASSERT_EQ(UnscramblePassword(stored), password) << position << " " << byte;
        }
    }
}

TEST(PasswordScrambler, OrdinaryPasswordsGivePrintableTextWithoutBlanks) {
    std::string stored = ScramblePassword("Secret!1234\xe9xyz");
    for (char c : stored) {
        EXPECT_GT(c, ' ');
        EXPECT_LT(c, 127);
    }
}

TEST(PasswordScrambler, IncompleteLastGroupIsIgnored) {
    std::string stored = ScramblePassword("abc");
    EXPECT_EQ(UnscramblePassword(stored + "xy"), "abc");
    // "abc" gives 12 characters. The first 10 hold two whole groups of four, so only "ab" comes
    // back.
    EXPECT_EQ(UnscramblePassword(stored.substr(0, 10)), "ab");
}

TEST(PasswordScrambler, PlainPrefixInAnyCaseHoldsTheClearPassword) {
    // The prefix matches in any case, and whatever follows it is returned unchanged, even nothing.
    EXPECT_EQ(UnscramblePassword("PLAIN:geheim"), "geheim");
    EXPECT_EQ(UnscramblePassword("plain:"), "");
}

TEST(PasswordScrambler, PositionChangesTheCharactersOfALetter) {
    std::string stored = ScramblePassword("aa");
    EXPECT_NE(stored.substr(0, 4), stored.substr(4, 4));
    EXPECT_EQ(stored[1], stored[5]) << "the high four bits carry no position";
}

} // namespace
