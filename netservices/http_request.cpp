/*
 * Decodes what the parser leaves raw: percent escapes in the URL and in form values, and the
 * arguments of a query. HexValue and AppendEscape serve both decoders, which differ only in how
 * they treat "+" and "%%".
 */
#include "netservices/http_request.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Letters are lower-cased first, so "%4a" and "%4A" both give the byte 0x4A.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Appends the byte of "%XX" at text[i] and returns true, or returns false when it is no escape.
bool AppendEscape(const std::string& text, size_t i, std::string& out) {
    // Both digits must lie inside the text: a "%4" at the very end is no escape, and the caller
    // keeps its "%" as it stands.
    if (i + 2 >= text.size()) {
        return false;
    }
    int high = HexValue(text[i + 1]);
    int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) {
        return false;
    }
    out += static_cast<char>(high * 16 + low);
    return true;
}

} // namespace

std::string CRequest::GetHeader(const std::string& name) const {
    // An absent header and a header with an empty value both give an empty string.
    auto found = m_headers.find(qm::AsciiLower(name));
    return found == m_headers.end() ? std::string() : found->second;
}

std::string DecodeUrl(const std::string& url) {
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%') {
            out += url[i];
        } else if (i + 1 < url.size() && url[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (AppendEscape(url, i, out)) {
            i += 2;
        } else {
            out += '%';
        }
    }
    return out;
}

std::string DecodeFormValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value[i] == '%' && AppendEscape(value, i, out)) {
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string GetQueryArgument(const std::string& query, const std::string& name) {
    const std::string key = name + "=";
    // A miss jumps to the byte after the next "&", so a name is only matched at the start of an
    // argument: in "a=1&ab=2" the name "ab" skips "a=1" and gives "2". Among duplicates the first
    // wins.
    for (size_t start = 0; start <= query.size();) {
        if (query.compare(start, key.size(), key) == 0) {
            size_t end = query.find('&', start + key.size());
            return query.substr(start + key.size(), end == std::string::npos
                                                        ? std::string::npos
                                                        : end - start - key.size());
        }
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) {
            break;
        }
        start = amp + 1;
    }
    return {};
}

std::vector<std::string> SplitQuery(const std::string& query) {
    std::vector<std::string> arguments;
    // An empty piece is kept wherever two "&" meet: "a&&b" gives a, "", b, and a trailing "&"
    // gives a last empty argument once start reaches the end.
    for (size_t start = 0; start <= query.size();) {
        const size_t end = std::min(query.find('&', start), query.size());
        arguments.push_back(query.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}
