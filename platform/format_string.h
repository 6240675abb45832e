#pragma once

#include <string>

namespace qm {

// printf into a string of the length needed.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qm
