#pragma once

#include <string>
#include <string_view>

namespace qm {

// Case rules of protocols and file names, by ASCII only: the locale does not change them.
std::string AsciiLower(std::string text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace qm
