#include "platform/text_escape.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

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

std::string ShownLines(const std::vector<std::string>& lines, std::size_t maxLines) {
    constexpr std::size_t kShownLength = 100;
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < maxLines; ++i) {
        std::string shown = lines[i].substr(0, kShownLength);
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
                c = '?';
            }
        }
        text += "\n" + shown + (lines[i].size() > kShownLength ? "..." : "");
    }
    if (lines.size() > maxLines) {
        text += "\n" + FormatString(IDS_SETTINGS_MORE_LINES, lines.size() - maxLines);
    }
    return text;
}

} // namespace qm
