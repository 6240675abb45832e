/*
 * Converts text between plain form and two escaped forms: a one-line form with backslash
 * sequences, and markup with character entities. Each escape function walks the text once and
 * appends a replacement or the character itself. Each unescape function replaces a sequence only
 * when it is complete and known, and otherwise copies the lead character unchanged, so malformed
 * input survives the round trip. Numeric entities come back as UTF-8 through a local encoder.
 */
#include "platform/text_escape.h"

#include <string>
#include <utility>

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
            // A blank only at the first or last position becomes "\s", so a reader that trims
            // keeps it: " a b " gives "\sa b\s", and a lone " " gives "\s".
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
        // A trailing backslash sees '\0' here, matches no case, and is copied as it stands.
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
            // Skips the escape's second character, which the replacement already covers.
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

namespace {

// Picks one to four bytes by the code point's range; for 0xE9 it writes 0xC3 then 0xA9.
void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character of a numeric entity's digits ("65", "x41"); false when they are none.
bool NumericEntity(const std::string& digits, unsigned long& code) {
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    const std::string number = hex ? digits.substr(1) : digits;
    // Seven digits at most keep stoul within an unsigned long; the range check then rejects zero,
    // values past 0x10FFFF and the surrogate range.
    if (number.empty() || number.size() > 7 ||
        number.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
            std::string::npos) {
        return false;
    }
    code = std::stoul(number, nullptr, hex ? 16 : 10);
    return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

} // namespace

std::string UnescapeMarkup(const std::string& text) {
    static const std::pair<const char*, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only an '&' looks for a ';'; a span of more than ten characters from '&' to ';' is not
        // an entity, so a stray ampersand in long text stays literal.
        const size_t end = text[i] == '&' ? text.find(';', i + 1) : std::string::npos;
        if (end == std::string::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string name = text.substr(i + 1, end - i - 1);
        unsigned long code = 0;
        bool known = false;
        // For "&#65;" the digits "65" yield 'A'; a failed numeric parse leaves known false, and no
        // named entity starts with '#'.
        if (!name.empty() && name[0] == '#' && NumericEntity(name.substr(1), code)) {
            AppendUtf8(out, code);
            known = true;
        }
        for (const auto& [entity, character] : kNamed) {
            if (!known && name == entity) {
                out += character;
                known = true;
            }
        }
        if (known) {
            // Lands on the ';' so the loop continues after it. An unknown name emits only the '&'
            // and rescans what follows, so "&&amp;" yields "&&".
            i = end;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace qm
