/*
 * Parses, formats and evaluates schedule entries. Weekday entries keep day flags plus start and
 * end times placed on one fixed reference date. Date entries keep their start and end as full
 * local times. FromText splits the days from the times at the first colon and calls ParseDays
 * before ParseTime, because ParseTime depends on m_weekdayMode and, for dates, on the day
 * ParseDays put into m_from and m_to. All date arithmetic goes through broken-down local time and
 * mktime.
 */
#include "engine/schedule_entry.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <cctype>
#include <cstdio>

namespace {

// Monday first; ParseDays matches these as substrings and FormatDays writes them.
const char* const kDayNames[CScheduleEntry::kDayCount] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
// Day, month, year, for example "24.12.2024".
constexpr char kStoredDateFormat[] = "%d.%m.%Y";
// Weekday entries keep their times of day on this date (a Monday), which no time zone skips or
// repeats an hour of: read on the day clocks change, 02:30 would otherwise become 03:30.
constexpr int kReferenceYear = 2001;
// tm_mon counts from 0, so the reference date is 15 January.
constexpr int kReferenceMonth = 0;
constexpr int kReferenceDay = 15;
// ParseDate refuses years before this.
constexpr int kMinYear = 1970;
// An hour of 24 marks the end of the day in ParseTime.
constexpr int kMidnightHour = 24;

// Strips spaces and tabs from both ends; an all-blank text gives an empty one.
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

std::time_t MakeLocal(std::tm local) {
    // With -1, mktime decides daylight saving for that local time itself; it also normalises
    // overflowing fields, which AddDays and the end-of-day step rely on.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::string FormatLocal(std::time_t time, const char* format) {
    std::tm local = LocalTime(time);
    char text[32];
    std::strftime(text, sizeof(text), format, &local);
    return text;
}

// Same local calendar day, compared by year and day of the year.
bool SameDay(std::time_t a, std::time_t b) {
    std::tm first = LocalTime(a);
    std::tm second = LocalTime(b);
    return first.tm_year == second.tm_year && first.tm_yday == second.tm_yday;
}

// "%2d.%2d.%4d" into midnight of that date.
bool ParseDate(const std::string& text, std::time_t& date) {
    int day = 0;
    int month = 0;
    int year = 0;
    // sscanf ignores whatever follows the year, so ParseDays can pass all of "01.08.2024 -
    // 15.08.2024" and get the first date.
    if (std::sscanf(text.c_str(), "%2d.%2d.%4d", &day, &month, &year) != 3 || month < 1 ||
        month > 12 || day < 1 || day > 32 || year < kMinYear) {
        return false;
    }
    std::tm local{};
    local.tm_mday = day;
    local.tm_mon = month - 1;
    local.tm_year = year - 1900;
    date = MakeLocal(local);
    return true;
}

// A whole non-negative number and nothing else; false for an empty or non-numeric text.
bool ParseNumber(const std::string& text, int& value) {
    // At most nine digits, so the value stays below 1,000,000,000 and fits an int.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

// Through mktime normalisation, so the local time of day is kept across daylight-saving changes,
// and day 32 of a month rolls into the next.
std::time_t AddDays(std::time_t time, int days) {
    std::tm local = LocalTime(time);
    local.tm_mday += days;
    return MakeLocal(local);
}

// today at the time of day of timeOfDay.
std::time_t AtTimeOfDay(std::time_t today, std::time_t timeOfDay) {
    std::tm day = LocalTime(today);
    const std::tm clock = LocalTime(timeOfDay);
    day.tm_hour = clock.tm_hour;
    day.tm_min = clock.tm_min;
    day.tm_sec = clock.tm_sec;
    return MakeLocal(day);
}

// Seconds since local midnight, for example 08:30:00 gives 30600.
int SecondsOfDay(std::time_t time) {
    const std::tm local = LocalTime(time);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string DateFormat(bool localised) {
    return localised ? qm::LoadString(IDS_SCHEDULE_DATE_FORMAT) : kStoredDateFormat;
}

std::string DayName(int day, bool localised) {
    // Day 0 is Monday; localised names use consecutive string ids from IDS_SCHEDULE_MONDAY.
    return localised ? qm::LoadString(IDS_SCHEDULE_MONDAY + day) : kDayNames[day];
}

} // namespace

// m_to is declared before m_from and so is initialised first; m_from copies it, and both start at
// the current time.
CScheduleEntry::CScheduleEntry() : m_to(qm::CurrentTime()), m_from(m_to) {}

BOOL CScheduleEntry::FromText(const std::string& text) {
    // Dates use dots, so the first colon is the one after the days.
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return FALSE;
    }
    // Days that cannot be read would leave an entry that never becomes active, or a date entry
    // for today: the line is refused instead.
    if (!ParseDays(text.substr(0, colon))) {
        return FALSE;
    }
    std::string times = Trim(text.substr(colon + 1));
    const size_t dash = times.find('-');
    if (times.find(':') == std::string::npos || dash == std::string::npos) {
        return FALSE;
    }
    // The start is parsed before the end, because reading the end compares it with the start.
    return ParseTime(Trim(times.substr(0, dash)), true) &&
                   ParseTime(Trim(times.substr(dash + 1)), false)
               ? TRUE
               : FALSE;
}

std::string CScheduleEntry::ToText() const {
    return FormatDays() + ": " + FormatTime(true) + " - " + FormatTime(false);
}

std::string CScheduleEntry::FormatDays(bool localised) const {
    std::string text;
    // Selected days in Monday-first order, comma separated.
    if (m_weekdayMode) {
        for (int day = 0; day < kDayCount; ++day) {
            if (m_days[day]) {
                text += (text.empty() ? "" : ", ") + DayName(day, localised);
            }
        }
        return text;
    }
    const std::string format = DateFormat(localised);
    text = FormatLocal(m_from, format.c_str());
    // A single-day range shows only the start date.
    if (!SameDay(m_from, m_to)) {
        text += " - " + FormatLocal(m_to, format.c_str());
    }
    return text;
}

std::string CScheduleEntry::Describe(bool start, bool localised) const {
    if (m_weekdayMode) {
        // An end at midnight is the end of the entry's own days ("24:00"); any other end not
        // later in the day than the start falls on the next day.
        const bool endOfDay = !start && SecondsOfDay(m_to) == 0;
        // Example: Mo 22:00 - 06:00 gives shift 1, so its end is described as "Tu: 06:00"; the
        // modulo lets a Sunday entry's end show as Monday.
        const int shift = !start && !endOfDay && SecondsOfDay(m_to) <= SecondsOfDay(m_from) ? 1 : 0;
        std::string days;
        for (int day = 0; day < kDayCount; ++day) {
            if (m_days[(day + kDayCount - shift) % kDayCount]) {
                days += (days.empty() ? "" : ", ") + DayName(day, localised);
            }
        }
        return days + ": " + (endOfDay ? std::string("24:00") : FormatTime(start));
    }
    const std::string format = DateFormat(localised);
    // The end as the entry is active: an end not after the start lies a day later.
    const std::time_t time = start ? m_from : (m_from >= m_to ? AddDays(m_to, 1) : m_to);
    // Example: 01.08.2024 20:00 to 02.08.2024 00:00 reads "01.08.2024: 24:00".
    if (!start && SecondsOfDay(time) == 0) {
        return FormatLocal(AddDays(time, -1), format.c_str()) + ": 24:00";
    }
    return FormatLocal(time, format.c_str()) + ": " + FormatTime(start);
}

BOOL CScheduleEntry::IsActiveNow() const {
    const std::time_t now = qm::CurrentTime();
    if (!m_weekdayMode) {
        // Both ends are exclusive in date mode.
        const std::time_t end = m_from >= m_to ? AddDays(m_to, 1) : m_to;
        return m_from < now && now < end ? TRUE : FALSE;
    }
    // Weekday entries' times are moved onto today's date, so only their times of day count.
    const std::time_t start = AtTimeOfDay(now, m_from);
    std::time_t end = AtTimeOfDay(now, m_to);
    // tm_wday is 0 on Sunday: (0 + 6) % 7 gives 6, Sunday in Monday-first order, and (0 + 5) % 7
    // gives 5, Saturday, as yesterday.
    const int weekday = LocalTime(now).tm_wday;  // Sunday 0
    const int today = (weekday + 6) % kDayCount; // Monday 0
    const int yesterday = (weekday + 5) % kDayCount;
    // The tail of an overnight entry begun yesterday. Example: Mo 22:00 - 06:00 on Tuesday at
    // 03:00 has end 06:00 before start 22:00, Monday is selected, and 03:00 is not past the end,
    // so it is active.
    if (end < start && m_days[yesterday] && end >= now) {
        return TRUE;
    }
    if (m_days[today]) {
        // An end not after the start moves to tomorrow, so tonight's run reaches past midnight.
        if (end <= start) {
            end = AtTimeOfDay(AddDays(now, 1), m_to);
        }
        return start <= now && now <= end ? TRUE : FALSE;
    }
    return FALSE;
}

std::string CScheduleEntry::FormatTime(bool start) const {
    return FormatLocal(start ? m_from : m_to, "%H:%M");
}

// Any day name anywhere in the text selects weekday mode; otherwise the text must be a date or
// "date - date". Flags are only set here, never cleared.
BOOL CScheduleEntry::ParseDays(const std::string& text) {
    bool anyDay = false;
    for (int day = 0; day < kDayCount; ++day) {
        if (text.find(kDayNames[day]) != std::string::npos) {
            m_days[day] = TRUE;
            m_weekdayMode = TRUE;
            anyDay = true;
        }
    }
    if (anyDay) {
        return TRUE;
    }
    std::time_t from = 0;
    if (!ParseDate(text, from)) {
        return FALSE;
    }
    m_from = from;
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        // A single date starts and ends on the same day, and ParseTime then sets both times.
        m_to = from;
        return TRUE;
    }
    std::time_t to = 0;
    if (!ParseDate(Trim(text.substr(dash + 1)), to)) {
        return FALSE;
    }
    m_to = to;
    return TRUE;
}

// "480" reads as 8:00. In "hours:minutes" the minutes wrap, so "8:75" gives 8:15. "24:00" becomes
// hour 0 of the next day.
BOOL CScheduleEntry::ParseTime(const std::string& text, bool start) {
    int hours = 0;
    int minutes = 0;
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        int total = 0;
        if (!ParseNumber(text, total)) {
            return FALSE;
        }
        hours = total / 60;
        minutes = total % 60;
    } else if (!ParseNumber(Trim(text.substr(0, colon)), hours) ||
               !ParseNumber(Trim(text.substr(colon + 1)), minutes)) {
        return FALSE;
    } else {
        minutes %= 60;
    }
    bool endOfDay = hours == kMidnightHour;
    hours %= kMidnightHour;
    std::time_t& target = start ? m_from : m_to;
    // The date comes from the target as it stands: in date mode, the day ParseDays set.
    std::tm local = LocalTime(target);
    if (m_weekdayMode) {
        local.tm_year = kReferenceYear - 1900;
        local.tm_mon = kReferenceMonth;
        local.tm_mday = kReferenceDay;
    }
    local.tm_hour = hours;
    local.tm_min = minutes;
    local.tm_sec = 0;
    if (endOfDay) {
        ++local.tm_mday;
    }
    target = MakeLocal(local);
    // An end before the start moves a day later. Example: 01.08.2024, 20:00 - 06:00 leaves m_to at
    // 02.08.2024 06:00.
    if (!start && m_to < m_from) {
        std::tm next = LocalTime(m_to);
        ++next.tm_mday;
        m_to = MakeLocal(next);
    }
    return TRUE;
}
