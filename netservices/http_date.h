#pragma once

#include "platform/win_types.h"

#include <ctime>
#include <string>

// HTTP dates: always UTC, day and month names always English whatever the user's locale.

// Formats a UTC time with a strftime-like pattern of %a %b %d %m %y %Y %H %M %S and %%.
std::string FormatEnglishTime(const std::string& pattern, std::time_t time);

// The "Date" and "Last-Modified" form (string 1502): "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t time);

// Reads an "If-Modified-Since" value in the RFC 1123, RFC 850 or asctime layout, the layout
// chosen by the fourth character. A value too short for its layout, or with a field that is not a
// number or month name, is refused.
BOOL ParseHttpDate(const std::string& text, std::time_t& time);

// FALSE when the file was last written no later than the given time, to the second.
BOOL IsModifiedSince(std::time_t fileTime, std::time_t since);

// Blanks first, then decimal digits up to the end of the text; -1 when that is not what it holds.
int ParseDecimal(const std::string& text);

// "jan" to "dec" in any case give 1 to 12, anything else 13.
int GetMonthIndex(const std::string& text);
