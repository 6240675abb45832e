/*
 * Builds the time axes of a chart for an hour, day, week, month or year around a reference time,
 * pages that reference, and maps capture times to chart pixels and back. Times are taken apart
 * with localtime_r and rebuilt with mktime, which normalises fields that run out of range and,
 * with tm_isdst -1, chooses daylight saving itself. Because of this, a day of 23 or 25 hours gets
 * its true length. Labels are formatted with strftime_l in the C locale after a few "%#" forms are
 * expanded. Screen and print layouts share the margins of ChartInArea, which are sized from a text
 * unit derived from the area's height.
 */
#include "shell/time_chart.h"

#include <algorithm>
#include <array>
#include <locale.h>

namespace {

constexpr std::time_t kHourSeconds = 3600;
constexpr int kMinimumChartWidth = 500;
constexpr int kMinimumChartHeight = 200;
constexpr int kAreaMargin = 20;

// localtime_r fills the caller's tm rather than a shared static one, so threads can call it at the
// same time.
std::tm LocalTime(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    return parts;
}

// Local midnight of a calendar day; mday and mon may run past their ranges.
std::time_t LocalMidnight(int year, int month, int day) {
    // Hour, minute and second stay zero from value initialisation. For example, day 32 of month 0
    // comes out as 1 February.
    std::tm parts{};
    parts.tm_year = year;
    parts.tm_mon = month;
    parts.tm_mday = day;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

std::time_t LocalMidnight(const std::tm& day, int daysLater = 0) {
    return LocalMidnight(day.tm_year, day.tm_mon, day.tm_mday + daysLater);
}

// Noon never falls into a change of the clocks, so it names a calendar day safely.
std::tm LocalDay(int year, int month, int day) {
    std::tm parts{};
    parts.tm_year = year;
    parts.tm_mon = month;
    parts.tm_mday = day;
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    // The return value is dropped: mktime is used here only to normalise parts in place, which
    // also sets tm_wday.
    std::mktime(&parts);
    return parts;
}

int DaysInMonth(int year, int month) {
    // Day 0 of the next month is the last day of this one. For example, month 1 of year 124 gives
    // 29 February, so 29; month 11 rolls over to 31 December.
    return LocalDay(year, month + 1, 0).tm_mday;
}

void FillHour(ChartAxes& axes, std::time_t reference) {
    const std::tm parts = LocalTime(reference);
    // The start of the hour is found by subtracting minutes and seconds instead of rebuilding
    // through mktime, so it stays in the same hour. For example, 14:37:20 gives 14:00:00, with
    // seven labels at ten-minute steps.
    axes.start = reference - parts.tm_min * 60 - parts.tm_sec;
    axes.length = kHourSeconds;
    axes.xDivisions = 60;
    axes.thickPeriod = 10;
    for (int minutes = 0; minutes <= 60; minutes += 10) {
        axes.xLabels.push_back(FormatChartTime("%H:%M", axes.start + minutes * 60));
    }
    axes.xTitle = FormatChartTime("%#x", axes.start);
}

void FillDay(ChartAxes& axes, std::time_t reference) {
    const std::tm day = LocalTime(reference);
    axes.start = LocalMidnight(day);
    // The length runs to the next local midnight, so days of 23 and 25 hours are measured as they
    // are.
    axes.length = LocalMidnight(day, 1) - axes.start;
    axes.xDivisions = 24;
    axes.thickPeriod = 12;
    for (int hour = 0; hour <= 24; hour += 2) {
        std::tm wall{};
        wall.tm_year = day.tm_year;
        wall.tm_mon = day.tm_mon;
        wall.tm_mday = day.tm_mday;
        wall.tm_hour = hour;
        wall.tm_isdst = -1;
        axes.xLabels.push_back(FormatChartTime("%H:%M", std::mktime(&wall)));
    }
    axes.xTitle = FormatChartTime("%#x", axes.start);
}

void FillWeek(ChartAxes& axes, std::time_t reference) {
    const std::tm day = LocalTime(reference);
    // Stepping back tm_wday days may pass day 1. For example, a Wednesday the 3rd asks for day 0,
    // which normalises to the previous month's last day.
    const std::tm sunday = LocalDay(day.tm_year, day.tm_mon, day.tm_mday - day.tm_wday);
    axes.start = LocalMidnight(sunday);
    axes.length = LocalMidnight(sunday, 7) - axes.start;
    axes.xDivisions = 7;
    axes.thickPeriod = 7;
    for (int days = 0; days <= 7; ++days) {
        axes.xLabels.push_back(FormatChartTime("%a", LocalMidnight(sunday, days)));
    }
    axes.xTitle =
        FormatChartTime("%x - ", axes.start) + FormatChartTime("%x", LocalMidnight(sunday, 7));
}

void FillMonth(ChartAxes& axes, std::time_t reference) {
    const std::tm day = LocalTime(reference);
    axes.start = LocalMidnight(day.tm_year, day.tm_mon, 1);
    axes.length = LocalMidnight(day.tm_year, day.tm_mon + 1, 1) - axes.start;
    const int days = DaysInMonth(day.tm_year, day.tm_mon);
    axes.xDivisions = days;
    axes.thickPeriod = 10;
    axes.xOffset = 1;
    // There are days + 1 labels, and the last one is the next month's first. For April this gives
    // 1 to 30, then 1.
    for (int n = 0; n <= days; ++n) {
        axes.xLabels.push_back(
            FormatChartTime("%#d", LocalMidnight(day.tm_year, day.tm_mon, 1 + n)));
    }
    axes.xTitle = FormatChartTime("%B %Y", axes.start);
}

void FillYear(ChartAxes& axes, std::time_t reference) {
    const std::tm day = LocalTime(reference);
    axes.start = LocalMidnight(day.tm_year, 0, 1);
    axes.length = LocalMidnight(day.tm_year + 1, 0, 1) - axes.start;
    axes.xDivisions = 12;
    axes.thickPeriod = 20;
    // There are thirteen labels, and the last wraps to 1 for the following January.
    for (int month = 1; month <= 13; ++month) {
        axes.xLabels.push_back(std::to_string(month > 12 ? 1 : month));
    }
    axes.xTitle = FormatChartTime("%Y", axes.start);
}

// The C locale, made once: the process locale (setlocale) is shared by every thread, and the
// workers format and parse numbers meanwhile.
locale_t EnglishLocale() {
    // A function-local static is initialised once even when threads race, and the locale is kept
    // for the whole run.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string ExpandAlternateForms(const std::string& format) {
    static const std::array<std::pair<const char*, const char*>, 3> forms{{
        {"%#x", "%A, %B %-d, %Y"},
        {"%#c", "%A, %B %-d, %Y %H:%M:%S"},
        {"%#d", "%-d"},
    }};
    std::string expanded;
    // Any other "%" sequence is copied as a pair, so "%%#d" keeps a literal percent sign followed
    // by "#d" and is not expanded.
    for (size_t i = 0; i < format.size();) {
        bool replaced = false;
        for (const auto& [form, replacement] : forms) {
            if (format.compare(i, 3, form) == 0) {
                expanded += replacement;
                i += 3;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            if (format[i] == '%' && i + 1 < format.size()) {
                expanded += format.substr(i, 2);
                i += 2;
            } else {
                expanded += format[i++];
            }
        }
    }
    return expanded;
}

} // namespace

ChartAxes MakeChartAxes(std::time_t reference, int level) {
    ChartAxes axes;
    // Levels outside the range are taken as the nearest end, so the default case handles the year.
    switch (std::clamp(level, static_cast<int>(kChartHour), static_cast<int>(kChartYear))) {
    case kChartHour:
        FillHour(axes, reference);
        break;
    case kChartDay:
        FillDay(axes, reference);
        break;
    case kChartWeek:
        FillWeek(axes, reference);
        break;
    case kChartMonth:
        FillMonth(axes, reference);
        break;
    default:
        FillYear(axes, reference);
        break;
    }
    return axes;
}

std::time_t PageChartReference(std::time_t reference, int level, int direction) {
    // Paging by hour adds seconds, so in a repeated hour at a change of the clocks it steps by
    // elapsed time. The other levels step wall-clock fields.
    if (level <= kChartHour) {
        return reference + direction * kHourSeconds;
    }
    std::tm parts = LocalTime(reference);
    switch (level) {
    case kChartDay:
        parts.tm_mday += direction;
        break;
    case kChartWeek:
        parts.tm_mday += 7 * direction;
        break;
    case kChartMonth:
        parts.tm_mon += direction;
        break;
    default:
        parts.tm_year += direction;
        break;
    }
    // Month and year paging hold the day within the target month. For example, 31 January plus one
    // month becomes 28 or 29 February instead of running on into March.
    if (level >= kChartMonth) {
        const std::tm first = LocalDay(parts.tm_year, parts.tm_mon, 1);
        parts.tm_year = first.tm_year;
        parts.tm_mon = first.tm_mon;
        parts.tm_mday = std::min(parts.tm_mday, DaysInMonth(first.tm_year, first.tm_mon));
    }
    // Daylight saving is chosen afresh, so the wall-clock hour is kept across a change of the
    // clocks.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

std::string FormatChartTime(const std::string& format, std::time_t time) {
    const std::tm parts = LocalTime(time);
    const std::string expanded = ExpandAlternateForms(format);
    char text[256];
    // strftime_l returns 0 when the text does not fit the 256 bytes, which gives an empty label.
    const size_t length = strftime_l(text, sizeof text, expanded.c_str(), &parts, EnglishLocale());
    return std::string(text, length);
}

int ChartTextUnit(int areaHeight) {
    const int unit = areaHeight / 30;
    // A height of 600 gives 20, which rises to 15 because it is below 30; a height of 1200 gives
    // 40.
    return unit < 30 ? 15 : unit;
}

ChartRect ChartScreenArea(int clientWidth, int clientHeight) {
    return {0, 0, std::max(clientWidth, kMinimumChartWidth),
            std::max(clientHeight, kMinimumChartHeight)};
}

int ChartAreaTextUnit(const ChartRect& area) {
    return ChartTextUnit(area.Height() - 2 * kAreaMargin);
}

ChartRect ChartInArea(const ChartRect& area) {
    const int unit = ChartAreaTextUnit(area);
    // For an 800 by 600 area, the unit is (600 - 40) / 30 = 18, which rises to 15. The chart is
    // then {35, 20, 765, 550}.
    return {area.left + kAreaMargin + unit, area.top + kAreaMargin, area.right - kAreaMargin - unit,
            area.bottom - kAreaMargin - 2 * unit};
}

ChartRect ChartRectangle(int clientWidth, int clientHeight) {
    return ChartInArea(ChartScreenArea(clientWidth, clientHeight));
}

ChartRect FitPrintArea(const ChartRect& page, int screenWidth, int screenHeight) {
    ChartRect area = page;
    const long long printWidth = page.Width();
    const long long printHeight = page.Height();
    if (screenWidth <= 0 || screenHeight <= 0) {
        return area;
    }
    // The products are computed in long long. The page shrinks on the side that is too long for
    // the screen's proportions and is centred on it. For example, a 1000 by 1000 page with an 800
    // by 400 screen gets a height of 500 at top 250.
    if (printWidth * screenHeight < screenWidth * printHeight) {
        const int height = static_cast<int>(screenHeight * printWidth / screenWidth);
        area.top = page.top + (page.Height() - height) / 2;
        area.bottom = area.top + height;
    } else {
        const int width = static_cast<int>(screenWidth * printHeight / screenHeight);
        area.left = page.left + (page.Width() - width) / 2;
        area.right = area.left + width;
    }
    return area;
}

bool ChartPoint(const ChartRect& chart, const ChartAxes& axes, unsigned largestCounter,
                std::time_t captureTime, int counter, int& x, int& y) {
    // Times exactly at the start or the end are left out.
    if (captureTime <= axes.start || captureTime >= axes.start + axes.length) {
        return false;
    }
    const double xScale = static_cast<double>(chart.Width()) / static_cast<double>(axes.length);
    // A largest counter of 0 is taken as 1, so the scale never divides by zero.
    const double yScale =
        static_cast<double>(chart.Height()) / static_cast<double>(std::max(largestCounter, 1u));
    x = chart.left + static_cast<int>(static_cast<double>(captureTime - axes.start) * xScale);
    y = chart.bottom - static_cast<int>(static_cast<double>(counter) * yScale);
    return true;
}

std::time_t ChartTimeAt(const ChartRect& chart, const ChartAxes& axes, int x) {
    // An x outside the chart yields a time outside the axes; it is not clamped.
    if (chart.Width() <= 0) {
        return axes.start;
    }
    return axes.start + static_cast<std::time_t>(static_cast<double>(axes.length) *
                                                 (x - chart.left) / chart.Width());
}
