#pragma once

#include <ctime>
#include <string>

// What may stand in a mail header: a value arrives from settings and keyword expansion, so a
// line break inside it would end the header early or add lines of its own.

// CR and LF become blanks.
std::string SanitizeHeaderValue(const std::string& value);

// Plain ASCII stays as it is; any other text becomes RFC 2047 "B" words in UTF-8, folded onto
// continuation lines so that no word passes 75 characters and no character is cut in two.
std::string EncodeHeaderText(const std::string& value);

// A quoted string when the value is not a MIME token (blanks, "(", ";", ...), else the value.
std::string MimeParameterValue(const std::string& value);

// "%a, %d %b %Y %H:%M:%S %z" in local time with English names, whatever the locale says: a
// zone name such as "CEST" is unknown to most readers, a numeric offset is not.
std::string FormatMailDate(std::time_t when);
