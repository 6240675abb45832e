/*
 * Case folding by ASCII only: A to Z map to a to z, and every other byte, including those from
 * 0x80 up, stays as it is.
 */
#include "platform/ascii_case.h"

#include <algorithm>

namespace qm {
namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal compares lengths too, so "http" and "https" differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace qm
