#include "engine/schedule_entry.h"

#include "platform/tick_clock.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kDayNames[CScheduleEntry::kDayCount] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
constexpr int kMinYear = 1970;
constexpr int kMidnightHour = 24;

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
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::string FormatLocal(std::time_t time, const char* format) {
    std::tm local = LocalTime(time);
    char text[32];
    std::strftime(text, sizeof(text), format, &local);
    return text;
}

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

} // namespace

CScheduleEntry::CScheduleEntry() : m_to(qm::CurrentTime()), m_from(m_to) {}

BOOL CScheduleEntry::FromText(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return FALSE;
    }
    ParseDays(text.substr(0, colon));
    std::string times = Trim(text.substr(colon + 1));
    if (times.find(':') == std::string::npos) {
        return FALSE;
    }
    size_t dash = times.find('-');
    ParseTime(Trim(times.substr(0, dash)), true);
    ParseTime(dash == std::string::npos ? std::string() : Trim(times.substr(dash + 1)), false);
    return TRUE;
}

std::string CScheduleEntry::ToText() const {
    return FormatDays() + ": " + FormatTime(true) + " - " + FormatTime(false);
}

std::string CScheduleEntry::FormatDays() const {
    std::string text;
    if (m_weekdayMode) {
        for (int day = 0; day < kDayCount; ++day) {
            if (m_days[day]) {
                text += (text.empty() ? "" : ", ") + std::string(kDayNames[day]);
            }
        }
        return text;
    }
    text = FormatLocal(m_from, "%d.%m.%Y");
    if (!SameDay(m_from, m_to)) {
        text += " - " + FormatLocal(m_to, "%d.%m.%Y");
    }
    return text;
}

std::string CScheduleEntry::FormatTime(bool start) const {
    return FormatLocal(start ? m_from : m_to, "%H:%M");
}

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

BOOL CScheduleEntry::ParseTime(const std::string& text, bool start) {
    int hours = 0;
    int minutes = 0;
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        int total = std::atoi(text.c_str());
        hours = total / 60;
        minutes = total % 60;
    } else {
        hours = std::atoi(text.substr(0, colon).c_str());
        minutes = std::atoi(text.substr(colon + 1).c_str()) % 60;
    }
    bool endOfDay = hours == kMidnightHour;
    std::time_t& target = start ? m_from : m_to;
    std::tm local = LocalTime(target);
    local.tm_hour = hours % kMidnightHour;
    local.tm_min = minutes;
    local.tm_sec = 0;
    if (endOfDay) {
        ++local.tm_mday;
    }
    target = MakeLocal(local);
    if (!start && m_to < m_from) {
        std::tm next = LocalTime(m_to);
        ++next.tm_mday;
        m_to = MakeLocal(next);
    }
    return TRUE;
}
