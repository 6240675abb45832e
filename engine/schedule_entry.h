#pragma once

#include "platform/win_types.h"

#include <ctime>
#include <string>

// One "Time Activity" entry of a camera: a set of weekdays or a range of dates, plus a time of
// day range. Its stored form is the text of one "Time %d" key of the camera file, for example
// "Mo, Tu, We, Th, Fr: 08:00 - 18:00" or "01.08.2024 - 15.08.2024: 20:00 - 06:00".
class CScheduleEntry {
public:
    CScheduleEntry();
    virtual ~CScheduleEntry() = default;
    CScheduleEntry(const CScheduleEntry&) = default;
    CScheduleEntry& operator=(const CScheduleEntry&) = default;

    // FALSE for a text without the colon after the days and the one inside a time, and for
    // days, times or dates that cannot be read.
    BOOL FromText(const std::string& text);
    std::string ToText() const;

    // The days in their stored form: "Mo, We" or "24.12.2024" or "24.12.2024 - 26.12.2024";
    // localised, with the string table's day names and date format.
    std::string FormatDays(bool localised = false) const;
    // One end of the entry for the schedule editor: its days (for an end that falls on the next
    // day, those days) or its date, then its time; a date's end at midnight reads "24:00".
    std::string Describe(bool start, bool localised) const;
    // Whether the current local time lies in the entry: on a selected weekday from the start
    // time to the end time (past midnight into the next day when the end is earlier), or from
    // the first date's start to the last date's end.
    BOOL IsActiveNow() const;
    // "%H:%M" of the start or of the end.
    std::string FormatTime(bool start) const;
    BOOL ParseDays(const std::string& text);
    // Minutes ("480") or "hours:minutes"; 24 o'clock is the end of the day.
    BOOL ParseTime(const std::string& text, bool start);

    static constexpr int kDayCount = 7; // Monday to Sunday

    std::time_t m_to;   // date mode: the last day with the end time; weekday mode: its time
    std::time_t m_from; // date mode: the first day with the start time; weekday mode: its time
    BOOL m_weekdayMode = FALSE;
    BOOL m_days[kDayCount] = {};
};
