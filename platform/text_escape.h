#pragma once

#include <string>

namespace qm {

// Texts of several lines kept on one line of a file (the camera file's mail and net-send texts,
// desktop entry values): backslash, line feed, carriage return and tab as "\\", "\n", "\r" and
// "\t", a blank at either end as "\s". Other backslashes read back as they stand.
std::string EscapeLineText(const std::string& text);
std::string UnescapeLineText(const std::string& text);

// Text for HTML pages and XML files: "&", "<", ">", '"' and "'" as entities.
std::string EscapeMarkup(const std::string& text);
// Markup text back to plain: those five entities ("&apos;" too) and numeric ones ("&#65;",
// "&#x41;", as UTF-8); any other "&" stays as it stands.
std::string UnescapeMarkup(const std::string& text);

} // namespace qm
