#include "settings/gui/field_edit.h"

#include <cstdlib>

long long ParseIntegerText(const std::string& text) {
    // strtoll gives 0 for a text without a number and its own limits on overflow, which the
    // field's range then narrows.
    return std::strtoll(text.c_str(), nullptr, 10);
}
