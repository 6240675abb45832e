/*
 * Tests the conversion between durations, counted in seconds or milliseconds, and text with h, min
 * and s units. FormatDuration and ParseDuration must round-trip every entry of kBothWays exactly,
 * and ParseDuration also reads looser typed input. ReadDuration is the strict reader: it returns
 * nullopt for any text that is not wholly a duration.
 */
#include "shell/duration_text.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct DurationCase {
    // Counted in milliseconds when inMilliseconds is set, otherwise in seconds.
    long value;
    bool inMilliseconds;
    const char* text;
};

// Each text is what FormatDuration makes of the value and reads back to it.
const DurationCase kBothWays[] = {
    {0, false, "0 s"},
    {0, true, "0.0 s"},
    {45, false, "45 s"},
    {600, false, "10 min "},
    {3661, false, "1 h 1 min 1 s"},
    {90500, true, "1 min 30.5 s"},
    {3600000, true, "1 h "},
    {90000, false, "25 h "},
    {2500, true, "2.5 s"},
    {7260000, true, "2 h 1 min "},
    {100, true, "0.1 s"},
    {50, true, "0.05 s"},
    {1234, true, "1.234 s"},
};

TEST(Duration, TextsAndValuesConvertBothWays) {
    for (const DurationCase& c : kBothWays) {
        // Whole larger units keep a trailing space (600 s gives "10 min "), hours never roll over
        // into days (90000 s gives "25 h "), and milliseconds show up to three decimals (1234
        // gives "1.234 s").
        EXPECT_EQ(FormatDuration(c.value, c.inMilliseconds), c.text) << c.value;
        EXPECT_EQ(ParseDuration(c.text, c.inMilliseconds), c.value) << c.text;
    }
}

TEST(Duration, TypedTextsAreRead) {
    // A bare number after minutes counts as seconds ("5m 30" gives 330), fractions scale the unit
    // ("1.5h" gives 5400), a bare number is seconds, and empty text reads as 0.
    const DurationCase typed[] = {
        {5405, false, "1 h 30 min 5 s"},
        {600, false, "10 MIN"},
        {2500, true, "2.5 s"},
        {90, false, "90"},
        {0, false, ""},
        {5400, false, "  1.5h"},
        {330, false, "5m 30"},
    };
    for (const DurationCase& c : typed) {
        EXPECT_EQ(ParseDuration(c.text, c.inMilliseconds), c.value) << c.text;
    }
}

TEST(Duration, EveryFormattedMillisecondValueReadsBackToATenth) {
    // The step of 7919 samples about 500 values below 4,000,000 ms. Each must read back within 100
    // ms.
    for (long value = 0; value < 4000000; value += 7919) {
        long read = ParseDuration(FormatDuration(value, true), true);
        EXPECT_LE(std::labs(read - value), 100) << value;
    }
}

// A typed text is a duration only when all of it is one; the settings fields refuse the rest
// instead of reading it as 0.
TEST(Duration, ReadDurationTakesOnlyWholeDurations) {
    const struct {
        const char* typed;
        bool inMilliseconds;
        std::optional<long long> value;
    } cases[] = {
        {"1 h 30 min 5 s", false, 5405},
        {"10 MIN", false, 600},
        {"1.5", true, 1500},
        {"0,5 s", true, 500},
        {" 90 ", false, 90},
        {"5m 30", false, 330},
        {"2 hours 1 minute", false, 7260},
        {"1 min 30.5 s", true, 90500},
        {"-5", false, -5},
        {"1.5", false, 1},
        {"", false, std::nullopt},
        {"   ", false, std::nullopt},
        {"abc", false, std::nullopt},
        {"5 apples", false, std::nullopt},
        {"12 s 3", false, std::nullopt},
        {"30 s 1 min", false, std::nullopt},
        {"1 h 2 h", false, std::nullopt},
        {"- s", false, std::nullopt},
        {"99999999999999999999 h", true, std::nullopt},
    };
    for (const auto& c : cases) {
        // A comma works as a decimal point ("0,5 s" gives 500 ms), and a fraction of seconds in a
        // seconds count truncates ("1.5" gives 1). Units out of order or repeated, a bare number
        // after seconds, and an overflowing value all give nullopt, while "5m 30" is accepted.
        EXPECT_EQ(ReadDuration(c.typed, c.inMilliseconds), c.value) << c.typed;
    }
    for (long value = 0; value < 4000000; value += 7919) {
        // ReadDuration must read every formatted millisecond value back exactly, not just within a
        // tenth of a second.
        EXPECT_EQ(ReadDuration(FormatDuration(value, true), true), value) << value;
    }
}

} // namespace
