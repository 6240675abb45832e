/*
 * Loads a table text and formats it printf-style when arguments are given, returning the raw text
 * if formatting yields nothing.
 */
#pragma once

#include "platform/format_string.h"

#include <string>

namespace qm {

template <typename... Args> std::string FormatString(UINT id, Args... args) {
    std::string format = LoadString(id);
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        std::string text = FormatString(format.c_str(), args...);
        return text.empty() ? format : text;
    }
}

} // namespace qm
