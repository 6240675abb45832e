/*
 * Gives the standard message for an errno plus a line break, or empty when the number does not fit
 * an int or has no name.
 */
#include "platform/system_error_text.h"

#include <string.h>
#include <system_error>

std::string GetSystemErrorText(DWORD code) {
    int error = static_cast<int>(code);
    if (static_cast<DWORD>(error) != code || !strerrorname_np(error)) {
        return {};
    }
    return std::generic_category().message(error) + "\n";
}
