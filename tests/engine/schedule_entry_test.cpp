/*
 * Checks CScheduleEntry in four ways: reading a line of days or dates with a start and end time,
 * writing it back in a normal form, deciding whether it is active now, and describing its start
 * and end for the editor. The second group sets the time zone and a time source that returns
 * m_now, so each case fixes the local time before reading or testing an entry.
 */
#include "engine/schedule_entry.h"
#include "platform/tick_clock.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

TEST(ScheduleEntry, StoredFormsReadAndWrite) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mo, Tu, We, Th, Fr: 08:00 - 18:00", "Mo, Tu, We, Th, Fr: 08:00 - 18:00"},
        {"Fr Mo: 480 - 17:00", "Mo, Fr: 08:00 - 17:00"},
        {"Sa, Su: 00:00 - 00:00", "Sa, Su: 00:00 - 00:00"},
        {"24.12.2024: 00:00 - 00:00", "24.12.2024: 00:00 - 00:00"},
        {"01.08.2024 - 15.08.2024: 20:00 - 06:00", "01.08.2024 - 15.08.2024: 20:00 - 06:00"},
        // A range over midnight ends on the next day; 24:00 is the end of the day.
        {"24.12.2024: 18:00 - 08:00", "24.12.2024 - 25.12.2024: 18:00 - 08:00"},
        {"01.08.2024: 20:00 - 24:00", "01.08.2024 - 02.08.2024: 20:00 - 00:00"},
    };
    // ToText writes days in week order with commas and times as HH:MM. For example, 480 minutes (8
    // times 60) comes back as 08:00, and Fr Mo comes back as Mo, Fr.
    for (const auto& [text, stored] : cases) {
        CScheduleEntry entry;
        ASSERT_TRUE(entry.FromText(text)) << text;
        EXPECT_EQ(entry.ToText(), stored) << text;
    }
}

TEST(ScheduleEntry, TextWithoutBothColonsIsRefused) {
    // Mo: 480 - 1020 has a colon after the days but none in its times, so it fails. The previous
    // test read 480 as a start only because its end, 17:00, had one.
    for (const char* text : {"Mo Tu 08-18", "Mo: 480 - 1020", ""}) {
        CScheduleEntry entry;
        EXPECT_FALSE(entry.FromText(text)) << text;
    }
}

} // namespace

namespace {

// Local time in Europe/Berlin.
std::time_t BerlinTime(int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class ScheduleClock : public ::testing::Test {
protected:
    ScheduleClock() {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        qm::SetTimeSource([this] { return m_now; });
    }
    ~ScheduleClock() override { qm::SetTimeSource({}); }

    std::time_t m_now = BerlinTime(2024, 12, 2, 12, 0);
};

struct ActiveCase {
    const char* entry;
    int day; // of December 2024 unless month is given
    int hour;
    int minute;
    bool active;
    // Has a default, so December cases can leave the month out.
    int month = 12;
};

TEST_F(ScheduleClock, EntriesAreActiveFromTheirStartToTheirEnd) {
    // 6 December 2024 is a Friday.
    const ActiveCase cases[] = {
        {"Mo, Tu, We, Th, Fr: 22:00 - 06:00", 6, 23, 0, true},
        {"Mo, Tu, We, Th, Fr: 22:00 - 06:00", 7, 5, 0, true},
        {"Mo, Tu, We, Th, Fr: 22:00 - 06:00", 7, 23, 0, false},
        {"Mo, Tu, We, Th, Fr: 22:00 - 06:00", 9, 5, 0, false},
        {"Mo, Tu, We, Th, Fr: 22:00 - 06:00", 6, 21, 59, false},
        {"Sa, Su: 00:00 - 00:00", 7, 0, 0, true},
        {"Sa, Su: 00:00 - 00:00", 7, 13, 30, true},
        {"Sa, Su: 00:00 - 00:00", 8, 23, 59, true},
        {"Sa, Su: 00:00 - 00:00", 6, 23, 59, false},
        {"Mo: 480 - 24:00", 9, 8, 0, true},
        {"Mo: 480 - 24:00", 9, 23, 59, true},
        {"Mo: 480 - 24:00", 9, 7, 59, false},
        {"24.12.2024 - 26.12.2024: 18:00 - 08:00", 24, 17, 59, false},
        {"24.12.2024 - 26.12.2024: 18:00 - 08:00", 24, 18, 1, true},
        {"24.12.2024 - 26.12.2024: 18:00 - 08:00", 25, 12, 0, true},
        {"24.12.2024 - 26.12.2024: 18:00 - 08:00", 26, 7, 59, true},
        {"24.12.2024 - 26.12.2024: 18:00 - 08:00", 26, 8, 1, false},
        {"24.12.2024: 00:00 - 00:00", 24, 12, 0, true},
        {"24.12.2024: 00:00 - 00:00", 25, 0, 1, false},
        // Clocks went forward at 02:00 on Sunday 31 March 2024.
        {"Sa, Su: 01:00 - 04:00", 31, 3, 30, true, 3},
        {"Sa, Su: 01:00 - 04:00", 31, 4, 30, false, 3},
        {"30.03.2024 - 31.03.2024: 22:00 - 05:00", 31, 4, 59, true, 3},
        {"30.03.2024 - 31.03.2024: 22:00 - 05:00", 31, 5, 1, false, 3},
    };
    // A night entry runs from 22:00 on each listed day into the next morning. Friday 23:00 and
    // Saturday 05:00 are active, Saturday 23:00 is not, and Monday 05:00 is not because Sunday is
    // unlisted. A date range covers all time from its first start to its last end.
    for (const ActiveCase& test : cases) {
        CScheduleEntry entry;
        ASSERT_TRUE(entry.FromText(test.entry)) << test.entry;
        // Times are local wall-clock times. So on the day clocks go forward, 01:00 - 04:00 still
        // ends at 04:00: 03:30 counts and 04:30 does not.
        m_now = BerlinTime(2024, test.month, test.day, test.hour, test.minute);
        EXPECT_EQ(entry.IsActiveNow() != FALSE, test.active)
            << test.entry << " on " << test.day << "." << test.month << " " << test.hour << ":"
            << test.minute;
    }
}

TEST_F(ScheduleClock, AWeekdayEntryReadOnTheDayClocksChangeKeepsItsTimes) {
    // On this day the clock change skips 02:30, yet an entry read now must keep the times it was
    // given.
    m_now = BerlinTime(2024, 3, 31, 10, 0);
    CScheduleEntry entry;
    ASSERT_TRUE(entry.FromText("Mo: 02:30 - 05:00"));
    EXPECT_EQ(entry.ToText(), "Mo: 02:30 - 05:00");
}

TEST_F(ScheduleClock, UnreadableLinesAreRefused) {
    // Each line is refused for one reason: an unknown day name, no dash between times, non-digits
    // in a time, month 13, an early year, a range end that is not a date, or no days at all.
    for (const char* text :
         {"Xy: 08:00 - 18:00", "Mo: 08:00 18:00", "Mo: ab:00 - 18:00", "Mo: 08:00 - 1x",
          "31.13.2024: 08:00 - 18:00", "24.12.1960: 08:00 - 18:00", "24.12.2024 - x: 08:00 - 09:00",
          ": 08:00 - 18:00"}) {
        CScheduleEntry entry;
        EXPECT_FALSE(entry.FromText(text)) << text;
    }
}

TEST_F(ScheduleClock, DescriptionsForTheEditor) {
    const struct {
        const char* entry;
        const char* start;
        const char* end;
    } cases[] = {
        {"Mo, Fr: 22:00 - 06:00", "Mo, Fr: 22:00", "Tu, Sa: 06:00"},
        {"Su: 08:00 - 18:00", "Su: 08:00", "Su: 18:00"},
        {"Su: 00:00 - 00:00", "Su: 00:00", "Su: 24:00"},
        {"Mo, We: 08:00 - 00:00", "Mo, We: 08:00", "Mo, We: 24:00"},
        {"24.12.2024: 00:00 - 00:00", "24.12.2024: 00:00", "24.12.2024: 24:00"},
        {"01.08.2024 - 15.08.2024: 20:00 - 06:00", "01.08.2024: 20:00", "15.08.2024: 06:00"},
    };
    for (const auto& test : cases) {
        CScheduleEntry entry;
        ASSERT_TRUE(entry.FromText(test.entry)) << test.entry;
        // Overnight ends move each day to the next one, and a 00:00 end is shown as 24:00 of the
        // same day. A date range gives its first date at the start and its last date at the end.
        EXPECT_EQ(entry.Describe(true, false), test.start) << test.entry;
        EXPECT_EQ(entry.Describe(false, false), test.end) << test.entry;
    }
    CScheduleEntry entry;
    ASSERT_TRUE(entry.FromText("Mo, Su: 08:00 - 18:00"));
    // FormatDays(true) writes the three-letter day names.
    EXPECT_EQ(entry.FormatDays(true), "Mon, Sun");
}

} // namespace
