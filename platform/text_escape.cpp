#include "platform/text_escape.h"

namespace qm {

std::string EscapeLineText(const std::string& text) {
    std::string escaped;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case ' ':
            escaped += (i == 0 || i + 1 == text.size()) ? "\\s" : " ";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeLineText(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const char* replacement = nullptr;
        if (text[i] == '\\') {
            switch (next) {
            case '\\':
                replacement = "\\";
                break;
            case 'n':
                replacement = "\n";
                break;
            case 'r':
                replacement = "\r";
                break;
            case 't':
                replacement = "\t";
                break;
            case 's':
                replacement = " ";
                break;
            default:
                break;
            }
        }
        if (replacement) {
            plain += replacement;
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::string EscapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

} // namespace qm
