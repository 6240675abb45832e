/*
 * Checks ParseHttpDate and FormatHttpDate against the three layouts an HTTP date may take, and
 * IsModifiedSince at whole-second resolution. Parsing accepts names in any case and refuses
 * truncated values and out-of-range fields. Two-digit years are placed in a century, and day and
 * month names stay English whatever the C locale.
 */
#include "netservices/http_date.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {

// Sun, 06 Nov 1994 08:49:37 GMT
constexpr std::time_t kSecond = 784111777;

TEST(HttpDate, ThreeLayoutsOfOneSecondAreTheSameTime) {
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", "sun, 06 NOV 1994 08:49:37 GMT"}) {
        std::time_t time = 0;
        ASSERT_TRUE(ParseHttpDate(text, time)) << text;
        EXPECT_EQ(time, kSecond) << text;
        // A file time equal to the parsed second counts as not modified since; one second later
        // does.
        EXPECT_FALSE(IsModifiedSince(kSecond, time));
        EXPECT_TRUE(IsModifiedSince(kSecond + 1, time));
    }
}

TEST(HttpDate, ShortOrMalformedValuesAreRefused) {
    // Each value is cut short or has a field out of range, an unknown month, a missing comma or a
    // non-digit where a digit belongs, and each one must be refused.
    for (const char* text : {"", "Sun", "Sun, 06 Nov 1994 08:49", "Sun Nov  6 08:49:37 19",
                             "Sunday 06-Nov-94", "Sunday, 06-Nov-94 08:49",
                             "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT",
                             "Sun, 06 Nov 0000 08:49:37 GMT", "Sun, 00 Nov 1994 08:49:37 GMT",
                             "Sun, 06 Nov 1994 24:49:37 GMT", "Sun, 06 Nov 1994 08:4x:37 GMT",
                             "Sun, -6 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 19 4 08:49:37 GMT"}) {
        std::time_t time = 0;
        EXPECT_FALSE(ParseHttpDate(text, time)) << '"' << text << '"';
    }
}

// Of the two-digit years, 51 is read as 1951 but 50 as 2050.
TEST(HttpDate, TwoDigitYearsAbove50AreThe1900s) {
    std::time_t time = 0;
    ASSERT_TRUE(ParseHttpDate("Monday, 01-Jan-51 00:00:00 GMT", time));
    EXPECT_EQ(FormatHttpDate(time), "Mon, 01 Jan 1951 00:00:00 GMT");
    ASSERT_TRUE(ParseHttpDate("Saturday, 01-Jan-50 00:00:00 GMT", time));
    EXPECT_EQ(FormatHttpDate(time), "Sat, 01 Jan 2050 00:00:00 GMT");
}

// Month and day names must not follow the locale: the German names for March and December differ
// from the English ones, so these dates parse only if English names are used. The locale is set
// back to "C" at the end.
TEST(HttpDate, NamesAreEnglishUnderAGermanLocale) {
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(german, nullptr) << "the German locale (package locales-all) is missing";
    EXPECT_EQ(FormatHttpDate(kSecond), "Sun, 06 Nov 1994 08:49:37 GMT");
    std::time_t time = 0;
    EXPECT_TRUE(ParseHttpDate("Tue, 01 Mar 1994 08:49:37 GMT", time));
    EXPECT_TRUE(ParseHttpDate("Sun, 06 Dec 1994 08:49:37 GMT", time));
    std::setlocale(LC_ALL, "C");
}

} // namespace
