#pragma once

#include <string>

// A duration as the settings pages show it ("1 h 1 min 1 s", "1 min 30.5 s", "10 min "): the
// value is seconds, or milliseconds with inMilliseconds. Zero parts are left out.
std::string FormatDuration(long value, bool inMilliseconds);

// Reads such a text back ("1 h 30 min 5 s", "10 MIN", "2.5 s", "90"); truncates toward zero.
long ParseDuration(const std::string& text, bool inMilliseconds);
