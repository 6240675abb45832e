/*
 * Formats and parses the dates of HTTP headers in UTC, with English day and month names whatever
 * the locale. Formatting walks a pattern taken from the string table. Parsing picks one of three
 * fixed layouts by the fourth character, cuts each field out by its offset and length, checks the
 * ranges and converts with timegm.
 */
#include "netservices/http_date.h"

#include "platform/ascii_case.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kUnknownMonth = 13;

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Where each field of a layout starts and how long it is.
struct Field {
    size_t offset;
    size_t length;
};

struct Layout {
    Field day, month, year, hour, minute, second;
};

// Field offsets in characters, counted from 0 (RFC 850 from its ", ").
constexpr Layout kAsctime{{8, 2}, {4, 3}, {20, 4}, {11, 2}, {14, 2}, {17, 2}};
// "Sun, 06 Nov 1994 08:49:37 GMT" has its day at 5 ("06"), month at 8 ("Nov"), year at 12 ("1994")
// and hour at 17 ("08").
constexpr Layout kRfc1123{{5, 2}, {8, 3}, {12, 4}, {17, 2}, {20, 2}, {23, 2}};
// "Sunday, 06-Nov-94 08:49:37 GMT" has ", " at 6, so its day is at 8 ("06"), month at 11 ("Nov"),
// year at 15 ("94") and hour at 18.
constexpr Layout kRfc850{{2, 2}, {5, 3}, {9, 2}, {12, 2}, {15, 2}, {18, 2}};

bool Read(const std::string& text, size_t base, Field field, std::string& out) {
    // A field reaching past the end of the text makes the whole date fail, so a cut-off date is
    // refused rather than read in part.
    if (base + field.offset + field.length > text.size()) {
        return false;
    }
    out = text.substr(base + field.offset, field.length);
    return true;
}

} // namespace

std::string FormatEnglishTime(const std::string& pattern, std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "%" at the very end is copied as it is.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
        case 'a':
            // gmtime_r gives tm_wday 0 to 6 from Sunday and tm_mon 0 to 11, the indexes of the
            // name tables.
            out += kDayNames[parts.tm_wday];
            break;
        case 'b':
            out += kMonthNames[parts.tm_mon];
            break;
        case 'd':
            out += TwoDigits(parts.tm_mday);
            break;
        case 'm':
            out += TwoDigits(parts.tm_mon + 1);
            break;
        case 'y':
            out += TwoDigits(parts.tm_year % 100);
            break;
        case 'Y':
            out += std::to_string(parts.tm_year + 1900);
            break;
        case 'H':
            out += TwoDigits(parts.tm_hour);
            break;
        case 'M':
            out += TwoDigits(parts.tm_min);
            break;
        case 'S':
            out += TwoDigits(parts.tm_sec);
            break;
        default:
            // An unknown letter is copied without its "%", which is how "%%" gives "%".
            out += pattern[i];
            break;
        }
    }
    return out;
}

std::string FormatHttpDate(std::time_t time) {
    return FormatEnglishTime(qm::LoadString(IDS_HTTP_DATE_FORMAT), time);
}

int ParseDecimal(const std::string& text) {
    size_t i = 0;
    // Leading blanks let asctime's day " 6" read as 6; "" and "  " give -1.
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i == text.size()) {
        return -1;
    }
    int value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int GetMonthIndex(const std::string& text) {
    if (text.size() != 3) {
        return kUnknownMonth;
    }
    for (int month = 0; month < 12; ++month) {
        if (qm::EqualsNoCase(text, kMonthNames[month])) {
            return month + 1;
        }
    }
    return kUnknownMonth;
}

BOOL ParseHttpDate(const std::string& text, std::time_t& time) {
    if (text.size() < 4) {
        return FALSE;
    }
    const Layout* layout = &kRfc850;
    size_t base = 0;
    bool twoDigitYear = false;
    // "Sun " (a blank) is asctime, "Sun," is RFC 1123, and anything else, such as "Sunday,", is
    // RFC 850, its fields counted from its ", ".
    if (text[3] == ' ') {
        layout = &kAsctime;
    } else if (text[3] == ',') {
        layout = &kRfc1123;
    } else {
        base = text.find(", ");
        if (base == std::string::npos) {
            return FALSE;
        }
        twoDigitYear = true;
    }
    std::string day, month, year, hour, minute, second;
    if (!Read(text, base, layout->day, day) || !Read(text, base, layout->month, month) ||
        !Read(text, base, layout->year, year) || !Read(text, base, layout->hour, hour) ||
        !Read(text, base, layout->minute, minute) || !Read(text, base, layout->second, second)) {
        return FALSE;
    }
    std::tm parts{};
    parts.tm_mday = ParseDecimal(day);
    // An unknown month gives 13, so tm_mon is 12 and the range check below refuses it.
    parts.tm_mon = GetMonthIndex(month) - 1;
    parts.tm_year = ParseDecimal(year);
    parts.tm_hour = ParseDecimal(hour);
    parts.tm_min = ParseDecimal(minute);
    parts.tm_sec = ParseDecimal(second);
    if (twoDigitYear && parts.tm_year >= 0) {
        // Two-digit years: 94 gives 1994, 51 gives 1951, 50 gives 2050; -1 from a bad field is
        // left for the check below.
        parts.tm_year += parts.tm_year > 50 ? 1900 : 2000;
    }
    // Each -1 from ParseDecimal fails here; a second of 60 is let through for a leap second.
    if (parts.tm_year <= 0 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_mon < 0 ||
        parts.tm_mon > 11 || parts.tm_hour < 0 || parts.tm_hour > 23 || parts.tm_min < 0 ||
        parts.tm_min > 59 || parts.tm_sec < 0 || parts.tm_sec > 60) {
        return FALSE;
    }
    parts.tm_year -= 1900;
    time = timegm(&parts);
    // timegm's -1 is its failure value, so a date that converts to -1 is refused as well.
    return time == static_cast<std::time_t>(-1) ? FALSE : TRUE;
}

BOOL IsModifiedSince(std::time_t fileTime, std::time_t since) {
    // Strictly later: a file written in the same second as the given time counts as unmodified.
    return fileTime > since ? TRUE : FALSE;
}
