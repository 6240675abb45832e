/*
 * Builds the plain-text part of a mail. PrepareText turns every line end into CR LF and wraps long
 * lines at blanks to the configured length. The result is scanned: text with only printable ASCII
 * or tabs and lines of at most 998 bytes goes out as 7Bit. Anything else is sent quoted-printable
 * with a UTF-8 charset. BuildSubHeader and AppendPart make this choice the same way, so the header
 * they write matches the body.
 */
#include "netservices/mime_text_part.h"

#include <cstdio>

namespace {

constexpr char kContentType[] = "text/plain";
// RFC 5322: no line may pass 998 bytes; quoted-printable lines stay within 76 characters.
constexpr size_t kMaxSevenBitLine = 998;
constexpr size_t kMaxQuotedLine = 76;

std::string NormalizeLineEnds(const std::string& text) {
    std::string normal;
    normal.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // CR, LF and CR LF each become one CR LF; "\r\r\n" counts as two line ends.
        if (text[i] == '\r') {
            normal += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (text[i] == '\n') {
            normal += "\r\n";
        } else {
            normal += text[i];
        }
    }
    return normal;
}

template <typename Visit> void ForEachLine(const std::string& text, Visit visit) {
    size_t start = 0;
    while (true) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The last piece is visited with false, so text ending in CR LF ends with an empty
            // piece and no added line end.
            visit(text.substr(start), false);
            return;
        }
        visit(text.substr(start, end - start), true);
        start = end + 2;
    }
}

// Where a line longer than the limit breaks: its last blank that lets the line fit, else the
// first blank after its first word; npos when it has no blank after a word.
size_t FindBreak(const std::string& line, size_t limit) {
    size_t firstWord = line.find_first_not_of(' ');
    if (firstWord == std::string::npos) {
        return std::string::npos;
    }
    // rfind from limit finds a blank at an index no higher than limit, so the head before it fits;
    // a blank inside the leading indentation is not used.
    size_t fitting = line.rfind(' ', limit);
    if (fitting != std::string::npos && fitting > firstWord) {
        return fitting;
    }
    return line.find(' ', firstWord);
}

std::string WrapLine(std::string line, size_t limit) {
    std::string wrapped;
    while (line.size() > limit) {
        size_t cut = FindBreak(line, limit);
        if (cut == std::string::npos) {
            break;
        }
        // Blanks around the cut are dropped from both lines: "aaa bbb ccc" with limit 5 gives
        // "aaa", "bbb", "ccc". A line with only blanks after the cut stays unbroken.
        size_t rest = line.find_first_not_of(' ', cut);
        if (rest == std::string::npos) {
            break;
        }
        size_t headEnd = line.find_last_not_of(' ', cut) + 1;
        wrapped += line.substr(0, headEnd) + "\r\n";
        line.erase(0, rest);
    }
    return wrapped + line;
}

bool IsSevenBitText(const std::string& text) {
    bool plain = true;
    ForEachLine(text, [&](const std::string& line, bool) {
        // One line over 998 bytes is enough to need quoted-printable, whose soft breaks shorten
        // it.
        if (line.size() > kMaxSevenBitLine) {
            plain = false;
        }
        for (unsigned char c : line) {
            if ((c < 0x20 && c != '\t') || c > 0x7E) {
                plain = false;
            }
        }
    });
    return plain;
}

std::string QuotedPrintable(const std::string& text) {
    std::string encoded;
    ForEachLine(text, [&](const std::string& line, bool lineBreak) {
        size_t column = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            bool blank = c == ' ' || c == '\t';
            // A blank stays literal only when something follows it on the line; a trailing blank
            // is written as =20 or =09.
            bool literal = (c >= 33 && c <= 126 && c != '=') || (blank && i + 1 < line.size());
            char token[4];
            if (literal) {
                token[0] = static_cast<char>(c);
                token[1] = '\0';
            } else {
                std::snprintf(token, sizeof token, "=%02X", c);
            }
            size_t width = literal ? 1 : 3;
            // Room is kept for the "=" of a soft break.
            if (column + width > kMaxQuotedLine - 1) {
                encoded += "=\r\n";
                column = 0;
            }
            encoded += token;
            column += width;
        }
        if (lineBreak) {
            encoded += "\r\n";
        }
    });
    return encoded;
}

} // namespace

CMimeTextPart::CMimeTextPart(int lineLength)
    : CMailPartHandler(kMailPartText), m_lineLength(lineLength) {}

std::string CMimeTextPart::GetContentType() const {
    return kContentType;
}

std::string CMimeTextPart::WrapLines(const std::string& text, int lineLength) {
    std::string wrapped;
    ForEachLine(text, [&](const std::string& line, bool lineBreak) {
        // lineLength is the same limit for every line; indentation stays only on the first piece
        // of a wrapped line.
        wrapped += WrapLine(line, static_cast<size_t>(lineLength));
        if (lineBreak) {
            wrapped += "\r\n";
        }
    });
    return wrapped;
}

std::string CMimeTextPart::PrepareText(const std::string& content) const {
    return WrapLines(NormalizeLineEnds(content), m_lineLength);
}

std::string CMimeTextPart::SubHeader(bool quotedPrintable, const std::string& parameters) const {
    // The parameters follow the type, and the charset when there is one, exactly as given; 7Bit
    // text gets no charset.
    if (quotedPrintable) {
        return "Content-Type: " + GetContentType() + "; charset=UTF-8" + parameters +
               "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    }
    return "Content-Type: " + GetContentType() + parameters +
           "\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n";
}

std::string CMimeTextPart::BuildSubHeader(const std::string& content,
                                          const std::string& parameters) {
    return SubHeader(!IsSevenBitText(PrepareText(content)), parameters);
}

BOOL CMimeTextPart::AppendPart(const std::string& content, const std::string& parameters,
                               std::string& body) {
    std::string text = PrepareText(content);
    bool quotedPrintable = !IsSevenBitText(text);
    body += SubHeader(quotedPrintable, parameters);
    body += quotedPrintable ? QuotedPrintable(text) : text;
    // Always TRUE: empty text still appends a sub-header and an empty body.
    return TRUE;
}
