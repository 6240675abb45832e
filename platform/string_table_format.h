#pragma once

#include <cstdio>
#include <string>

namespace qm {

template <typename... Args> std::string FormatString(UINT id, Args... args) {
    std::string format = LoadString(id);
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        int length = std::snprintf(nullptr, 0, format.c_str(), args...);
        if (length <= 0) {
            return format;
        }
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::snprintf(text.data(), text.size(), format.c_str(), args...);
        text.resize(static_cast<size_t>(length));
        return text;
    }
}

} // namespace qm
