/*
 * Reads base 10 with strtoll; out-of-range text gives long long's limits.
 */
#include "settings/gui/field_edit.h"

#include <cstdlib>

long long ParseIntegerText(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}
