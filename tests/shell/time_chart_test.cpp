/*
 * Checks the chart's calendar windows, paging, date text and pixel geometry against GNU date,
 * which turns each local time string into epoch seconds for a named zone. Each test sets TZ
 * through ScopedTimeZone so the code under test and date read the same zone, then compares the
 * chart functions' results with those seconds or with fixed pixel values. The cases sit on leap
 * years, month ends and the daylight-saving changes of Berlin and New York, where a day lasts 23
 * or 25 hours.
 */
#include "shell/time_chart.h"
#include "support/command_output.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Sets TZ for its lifetime and, when destroyed, puts back the earlier value or unsets TZ if there
// was none; tzset runs both times so the C library rereads the zone at once.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
            // Tells an unset TZ apart from one set to an empty string, so the destructor restores
            // exactly what it found.
            m_hadOld = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_hadOld) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

// GNU date reads the zone database on its own, so it judges our calendar arithmetic.
std::time_t DateSeconds(const char* zone, const std::string& when) {
    // The time string goes between single quotes, so it must hold none itself; a zone abbreviation
    // in it, as in "02:40 CET", picks which of the two repeated local hours date means on the day
    // clocks go back.
    const std::string command = std::string("TZ=") + zone + " date -d '" + when + "' +%s";
    const std::string text = qm::test::RunText(command);
    char* end = nullptr;
    const long long seconds = std::strtoll(text.c_str(), &end, 10);
    // Fails when date printed anything but one integer, such as an error for an unparsable string;
    // the value is still returned (0 when there were no digits).
    EXPECT_TRUE(!text.empty() && *end == '\0') << command << ": " << text;
    return static_cast<std::time_t>(seconds);
}

const char* const kBerlin = "Europe/Berlin";
const char* const kNewYork = "America/New_York";

struct WindowCase {
    const char* zone;
    const char* reference;
    int level;
    const char* start;
    const char* end;
    int divisions;
};

TEST(TimeChartCalendar, WindowsRunFromOneLocalStartToTheNext) {
    // Divisions count the window's units: days of the month (29 for February 2024, 28 for 2023),
    // 24 hours even on 23- and 25-hour days, 7 days from Sunday, 12 months, 60 minutes. 02:40 CET
    // lies in the second 02:00 hour of 2024-10-27, so its window starts at 02:00 CET.
    const WindowCase cases[] = {
        {kBerlin, "2024-02-15 12:00", kChartMonth, "2024-02-01 00:00", "2024-03-01 00:00", 29},
        {kBerlin, "2023-02-15 12:00", kChartMonth, "2023-02-01 00:00", "2023-03-01 00:00", 28},
        {kBerlin, "2024-10-31 23:59", kChartMonth, "2024-10-01 00:00", "2024-11-01 00:00", 31},
        {kBerlin, "2024-03-31 12:00", kChartMonth, "2024-03-01 00:00", "2024-04-01 00:00", 31},
        {kBerlin, "2024-10-27 00:30", kChartDay, "2024-10-27 00:00", "2024-10-28 00:00", 24},
        {kBerlin, "2024-03-31 23:00", kChartDay, "2024-03-31 00:00", "2024-04-01 00:00", 24},
        {kBerlin, "2024-10-27 10:00", kChartWeek, "2024-10-27 00:00", "2024-11-03 00:00", 7},
        {kBerlin, "2024-10-30 10:00", kChartWeek, "2024-10-27 00:00", "2024-11-03 00:00", 7},
        {kBerlin, "2024-12-31 23:00", kChartYear, "2024-01-01 00:00", "2025-01-01 00:00", 12},
        {kBerlin, "2024-10-27 02:40 CET", kChartHour, "2024-10-27 02:00 CET",
         "2024-10-27 03:00 CET", 60},
        {kNewYork, "2024-03-10 12:00", kChartDay, "2024-03-10 00:00", "2024-03-11 00:00", 24},
        {kNewYork, "2024-11-03 01:30 EST", kChartDay, "2024-11-03 00:00", "2024-11-04 00:00", 24},
        {kNewYork, "2024-11-05 09:00", kChartWeek, "2024-11-03 00:00", "2024-11-10 00:00", 7},
        {kNewYork, "2024-02-29 08:00", kChartYear, "2024-01-01 00:00", "2025-01-01 00:00", 12},
    };
    for (const WindowCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        const ChartAxes axes = MakeChartAxes(DateSeconds(c.zone, c.reference), c.level);
        const std::time_t start = DateSeconds(c.zone, c.start);
        SCOPED_TRACE(std::string(c.zone) + " " + c.reference);
        EXPECT_EQ(axes.start, start);
        // The expected length comes from two date results, so a window holding a clock change is
        // 3600 seconds off whole days.
        EXPECT_EQ(axes.length, DateSeconds(c.zone, c.end) - start);
        EXPECT_EQ(axes.xDivisions, c.divisions);
    }
}

TEST(TimeChartCalendar, DaylightSavingDaysAndMonthsKeepTheirTrueLengths) {
    ScopedTimeZone zone(kBerlin);
    const ChartAxes october = MakeChartAxes(DateSeconds(kBerlin, "2024-10-15 12:00"), kChartMonth);
    EXPECT_EQ(october.xDivisions, 31);
    // 31 × 86400 = 2678400 seconds, plus the hour gained when Berlin's clocks go back: 2682000.
    EXPECT_EQ(october.length, 2682000);
    const ChartAxes longDay = MakeChartAxes(DateSeconds(kBerlin, "2024-10-27 12:00"), kChartDay);
    // 24 × 3600 + 3600 = 90000 for the day clocks go back.
    EXPECT_EQ(longDay.length, 90000);
    const ChartRect chart = ChartRectangle(1000, 600);
    int x = 0;
    int y = 0;
    EXPECT_TRUE(
        ChartPoint(chart, longDay, 100, DateSeconds(kBerlin, "2024-10-27 23:30"), 10, x, y));
    EXPECT_LT(x, chart.right);
    const ChartAxes year = MakeChartAxes(DateSeconds(kBerlin, "2024-06-01 12:00"), kChartYear);
    EXPECT_TRUE(ChartPoint(chart, year, 100, DateSeconds(kBerlin, "2024-12-31 12:00"), 10, x, y));
    const ChartAxes week = MakeChartAxes(DateSeconds(kBerlin, "2024-10-27 00:00"), kChartWeek);
    EXPECT_EQ(week.start + week.length, DateSeconds(kBerlin, "2024-11-03 00:00"));
    EXPECT_EQ(week.xTitle, "10/27/24 - 11/03/24");
}

TEST(TimeChartCalendar, LabelsAndTitlesOfEachLevel) {
    ScopedTimeZone zone(kBerlin);
    const ChartAxes february = MakeChartAxes(DateSeconds(kBerlin, "2024-02-10 09:00"), kChartMonth);
    // 29 day labels plus a closing "1" for March 1, where the window ends.
    ASSERT_EQ(february.xLabels.size(), 30u);
    for (int day = 1; day <= 29; ++day) {
        EXPECT_EQ(february.xLabels[day - 1], std::to_string(day));
    }
    EXPECT_EQ(february.xLabels.back(), "1");
    EXPECT_EQ(february.xTitle, "February 2024");
    EXPECT_EQ(february.xOffset, 1);

    const ChartAxes hour = MakeChartAxes(DateSeconds(kBerlin, "2024-10-27 14:25"), kChartHour);
    // Ten-minute steps from the hour's start through its end: seven labels over 60 divisions.
    const std::vector<std::string> hourLabels{"14:00", "14:10", "14:20", "14:30",
                                              "14:40", "14:50", "15:00"};
    EXPECT_EQ(hour.xLabels, hourLabels);
    EXPECT_EQ(hour.xTitle, "Sunday, October 27, 2024");

    const ChartAxes day = MakeChartAxes(DateSeconds(kBerlin, "2024-07-04 14:25"), kChartDay);
    ASSERT_EQ(day.xLabels.size(), 13u);
    EXPECT_EQ(day.xLabels[1], "02:00");
    EXPECT_EQ(day.xLabels.back(), "00:00");

    const ChartAxes week = MakeChartAxes(DateSeconds(kBerlin, "2024-07-04 14:25"), kChartWeek);
    const std::vector<std::string> weekLabels{"Sun", "Mon", "Tue", "Wed",
                                              "Thu", "Fri", "Sat", "Sun"};
    EXPECT_EQ(week.xLabels, weekLabels);

    const ChartAxes year = MakeChartAxes(DateSeconds(kBerlin, "2024-07-04 14:25"), kChartYear);
    // Month numbers 1 to 12 and a final "1" for the next January.
    ASSERT_EQ(year.xLabels.size(), 13u);
    EXPECT_EQ(year.xLabels[11], "12");
    EXPECT_EQ(year.xLabels[12], "1");
    EXPECT_EQ(year.xTitle, "2024");
    EXPECT_EQ(year.thickPeriod, 20);
}

struct PagingCase {
    const char* zone;
    const char* from;
    int level;
    int direction;
    const char* to;
    bool returns; // Next then Previous (or the reverse) comes back
};

// Month and year paging keeps the day and time but clamps to the last day of a shorter month:
// January 31 becomes February 29, and February 29, 2024 becomes February 28, 2025, so paging back
// lands elsewhere and those cases set returns false. Hour paging moves one real hour: 01:30 goes
// to 02:30 CEST, then to 02:30 CET.
TEST(TimeChartCalendar, PagingMovesOneCalendarUnitKeepingTheTimeOfDay) {
    const PagingCase cases[] = {
        {kBerlin, "2024-01-31 10:00", kChartMonth, 1, "2024-02-29 10:00", false},
        {kBerlin, "2024-01-25 10:00", kChartMonth, 1, "2024-02-25 10:00", true},
        {kBerlin, "2024-05-31 18:00", kChartMonth, 1, "2024-06-30 18:00", false},
        {kBerlin, "2024-03-02 08:00", kChartMonth, -1, "2024-02-02 08:00", true},
        {kBerlin, "2024-03-30 23:30", kChartMonth, 1, "2024-04-30 23:30", true},
        {kBerlin, "2024-01-01 00:30", kChartYear, 1, "2025-01-01 00:30", true},
        {kBerlin, "2024-12-31 23:00", kChartYear, -1, "2023-12-31 23:00", true},
        {kBerlin, "2024-02-29 12:00", kChartYear, 1, "2025-02-28 12:00", false},
        {kBerlin, "2024-10-27 00:30", kChartDay, 1, "2024-10-28 00:30", true},
        {kBerlin, "2024-10-28 00:30", kChartDay, -1, "2024-10-27 00:30", true},
        {kBerlin, "2024-03-31 12:00", kChartDay, -1, "2024-03-30 12:00", true},
        {kBerlin, "2024-10-27 10:00", kChartWeek, 1, "2024-11-03 10:00", true},
        {kBerlin, "2024-10-27 01:30", kChartHour, 1, "2024-10-27 02:30 CEST", true},
        {kBerlin, "2024-10-27 02:30 CEST", kChartHour, 1, "2024-10-27 02:30 CET", true},
        {kNewYork, "2024-11-03 00:30", kChartDay, 1, "2024-11-04 00:30", true},
        {kNewYork, "2024-03-10 00:15", kChartDay, 1, "2024-03-11 00:15", true},
        {kNewYork, "2024-01-31 09:00", kChartMonth, 1, "2024-02-29 09:00", false},
        {kNewYork, "2023-12-31 20:00", kChartMonth, 1, "2024-01-31 20:00", true},
    };
    for (const PagingCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        SCOPED_TRACE(std::string(c.zone) + " " + c.from + " level " + std::to_string(c.level));
        const std::time_t from = DateSeconds(c.zone, c.from);
        const std::time_t to = PageChartReference(from, c.level, c.direction);
        EXPECT_EQ(to, DateSeconds(c.zone, c.to));
        if (c.returns) {
            EXPECT_EQ(PageChartReference(to, c.level, -c.direction), from);
        }
        // The page shown next is the one of the next calendar unit.
        const ChartAxes before = MakeChartAxes(from, c.level);
        const ChartAxes after = MakeChartAxes(to, c.level);
        if (c.direction > 0) {
            // Paging forward must give the window right after the old one, with no gap or overlap;
            // paging back the one right before.
            EXPECT_EQ(after.start, before.start + before.length);
        } else {
            EXPECT_EQ(after.start + after.length, before.start);
        }
    }
}

// 01:30:05 EDT is the first of the two 01:30s of that New York day. "%%" stays a literal percent,
// so the "#x" after it is plain text.
TEST(TimeChartText, EnglishWhateverTheFormatForm) {
    ScopedTimeZone zone(kNewYork);
    const std::time_t when = DateSeconds(kNewYork, "2024-11-03 01:30:05 EDT");
    EXPECT_EQ(FormatChartTime("%#x", when), "Sunday, November 3, 2024");
    EXPECT_EQ(FormatChartTime("%#c", when), "Sunday, November 3, 2024 01:30:05");
    EXPECT_EQ(FormatChartTime("%#d", when), "3");
    EXPECT_EQ(FormatChartTime("%a %B %%#x", when), "Sun November %#x");
}

TEST(TimeChartGeometry, ChartRectangleRecordPointsAndTimes) {
    ScopedTimeZone zone(kBerlin);
    const ChartRect chart = ChartRectangle(1000, 600);
    // 1000 by 600 gives a 930 by 530 plot area; 300 by 100 still gives 430 by 130.
    EXPECT_EQ(chart, (ChartRect{35, 20, 965, 550}));
    EXPECT_EQ(ChartRectangle(300, 100), (ChartRect{35, 20, 465, 150}));
    EXPECT_EQ(ChartTextUnit(1200), 40);

    const std::time_t start = DateSeconds(kBerlin, "2024-07-04 14:00");
    // start + 100 lies in the 14:00 hour, so the window runs 3600 seconds from start.
    const ChartAxes hour = MakeChartAxes(start + 100, kChartHour);
    struct Case {
        int offset;
        int counter;
        bool drawn;
        int x;
        int y;
    };
    // x runs from 35 to 965 over the hour and y from 550 at counter 0 to 20 at 100: offset 1800
    // gives 35 + 930 × 0.5 = 500, counter 50 gives 550 − 530 × 0.5 = 285, offset 900 gives 35 +
    // 232.5, cut to 267. Times exactly at the window's start or end are not drawn.
    const Case cases[] = {
        {1800, 50, true, 500, 285}, {900, 0, true, 267, 550}, {0, 10, false, 0, 0},
        {3600, 10, false, 0, 0},    {1, 100, true, 35, 20},   {3599, 100, true, 964, 20},
    };
    for (const Case& c : cases) {
        int x = 0;
        int y = 0;
        EXPECT_EQ(ChartPoint(chart, hour, 100, start + c.offset, c.counter, x, y), c.drawn)
            << c.offset;
        if (c.drawn) {
            EXPECT_EQ(x, c.x) << c.offset;
            EXPECT_EQ(y, c.y) << c.offset;
        }
    }
    // ChartTimeAt inverts the x mapping: x 500 is mid-hour, x 35 the start.
    EXPECT_EQ(ChartTimeAt(chart, hour, 500), start + 1800);
    EXPECT_EQ(ChartTimeAt(chart, hour, 35), start);
}

TEST(TimeChartGeometry, PrintAreaKeepsTheScreenProportionsCentred) {
    // Both keep the screen's 2:1 proportion: the 2000 by 3000 area yields 2000 by 1000 with 1000
    // left above and below; the 4000 by 1000 area from x 100 yields 2000 wide starting at 100 +
    // 1000 = 1100.
    const ChartRect wide = FitPrintArea({0, 0, 2000, 3000}, 1000, 500);
    EXPECT_EQ(wide, (ChartRect{0, 1000, 2000, 2000}));
    const ChartRect tall = FitPrintArea({100, 0, 4100, 1000}, 400, 200);
    EXPECT_EQ(tall, (ChartRect{1100, 0, 3100, 1000}));
}

} // namespace
