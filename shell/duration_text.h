#pragma once

#include <optional>
#include <string>

// A duration as the settings pages show it ("1 h 1 min 1 s", "1 min 30.5 s", "10 min "): the
// value is seconds, or milliseconds with inMilliseconds. Zero parts are left out.
std::string FormatDuration(long value, bool inMilliseconds);

// Reads such a text back ("1 h 30 min 5 s", "10 MIN", "2.5 s", "90"); truncates toward zero.
long ParseDuration(const std::string& text, bool inMilliseconds);

// Reads a duration only when the whole text is one: parts such as "1 h", "30 min", "5 s" (also
// "hours", "m", "sec" ...), largest unit first, each at most once; a last number without a unit
// counts seconds ("90", "1 min 30"); a decimal comma reads as a point. Milliseconds are rounded
// to the nearest, whole seconds truncated toward zero.
// Nothing for an empty text, letters, or a number too large to be a duration.
std::optional<long long> ReadDuration(const std::string& text, bool inMilliseconds);
