/*
 * Formats in two vsnprintf passes: a copied argument list measures the length, then the text is
 * written with room for the terminator.
 */
#include "platform/format_string.h"

#include <cstdarg>
#include <cstdio>

namespace qm {

std::string FormatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    // An error or empty output leaves the string empty.
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(static_cast<size_t>(length));
    }
    va_end(arguments);
    return text;
}

} // namespace qm
