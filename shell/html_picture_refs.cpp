/*
 * Finds the picture values of a page's <img> and <body> tags with one forward cursor, and later
 * splices new text over them. TagReader finds each '<', reads the tag name, walks all of the tag's
 * attributes, and records the raw byte range and the unescaped text of src or background. End
 * markers are searched in a lower-cased copy at the page's own offsets, so "</SCRIPT" also ends a
 * script.
 */
#include "shell/html_picture_refs.h"

#include "platform/ascii_case.h"
#include "platform/text_escape.h"

#include <cctype>

namespace {

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsNameCharacter(char c) {
    return !IsBlank(c) && c != '=' && c != '>' && c != '/' && c != '<';
}

// The attribute whose value names a picture in this tag, or null.
const char* PictureAttributeOf(const std::string& tag) {
    if (tag == "img") {
        return "src";
    }
    return tag == "body" ? "background" : nullptr;
}

class TagReader {
public:
    TagReader(const std::string& page, std::vector<PictureReference>& found)
        : m_page(page), m_lowerPage(qm::AsciiLower(page)), m_found(found) {}

    void Read() {
        while ((m_at = m_page.find('<', m_at)) != std::string::npos) {
            if (m_page.compare(m_at, 4, "<!--") == 0) {
                // The search starts after "<!--", so "<!-->" does not end the comment; an unclosed
                // comment or script puts the cursor at the end and stops the scan.
                SkipPast("-->", m_at + 4);
                continue;
            }
            ++m_at;
            const std::string name = qm::AsciiLower(ReadName());
            // An end tag such as "</img", or a '<' followed by a blank, reads an empty name and is
            // skipped.
            if (name.empty()) {
                continue;
            }
            // Every tag's attributes are walked, not only those of a picture tag, so a '<' inside
            // a quoted value is passed over instead of being read as a tag.
            ReadAttributes(PictureAttributeOf(name));
            // Their text is no markup: a "<img" in a script is no picture.
            if (name == "script" || name == "style") {
                SkipPast("</" + name, m_at);
            }
        }
    }

private:
    void SkipPast(const std::string& end, std::size_t from) {
        const std::size_t found = m_lowerPage.find(end, from);
        m_at = found == std::string::npos ? m_page.size() : found + end.size();
    }

    std::string ReadName() {
        const std::size_t start = m_at;
        while (m_at < m_page.size() && IsNameCharacter(m_page[m_at])) {
            ++m_at;
        }
        return m_page.substr(start, m_at - start);
    }

    void SkipBlanks() {
        while (m_at < m_page.size() && IsBlank(m_page[m_at])) {
            ++m_at;
        }
    }

    void ReadAttributes(const char* pictureAttribute) {
        for (;;) {
            SkipBlanks();
            // The cursor stops on '>' or '<' without consuming it; the next search for '<' goes on
            // from there.
            if (m_at >= m_page.size() || m_page[m_at] == '>' || m_page[m_at] == '<') {
                return;
            }
            if (m_page[m_at] == '/') {
                ++m_at;
                continue;
            }
            const std::string name = qm::AsciiLower(ReadName());
            SkipBlanks();
            // An attribute without '=' has no value. Each pass consumes at least one character,
            // since a lone '=' reads an empty name and is then taken, so the loop ends.
            if (m_at >= m_page.size() || m_page[m_at] != '=') {
                continue;
            }
            ++m_at;
            SkipBlanks();
            PictureReference value = ReadValue();
            if (pictureAttribute && name == pictureAttribute) {
                // begin and end keep the range of the raw, still-escaped text, so a replacement
                // covers the entity form in the page.
                value.value =
                    qm::UnescapeMarkup(m_page.substr(value.begin, value.end - value.begin));
                m_found.push_back(std::move(value));
            }
        }
    }

    PictureReference ReadValue() {
        PictureReference value;
        if (m_at < m_page.size() && (m_page[m_at] == '"' || m_page[m_at] == '\'')) {
            const char quote = m_page[m_at];
            value.begin = m_at + 1;
            const std::size_t close = m_page.find(quote, value.begin);
            // An unclosed quote runs the value to the end of the page.
            value.end = close == std::string::npos ? m_page.size() : close;
            m_at = close == std::string::npos ? m_page.size() : close + 1;
            return value;
        }
        value.begin = m_at;
        while (m_at < m_page.size() && !IsBlank(m_page[m_at]) && m_page[m_at] != '>') {
            ++m_at;
        }
        value.end = m_at;
        return value;
    }

    const std::string& m_page;
    const std::string m_lowerPage;
    std::vector<PictureReference>& m_found;
    std::size_t m_at = 0;
};

} // namespace

std::vector<PictureReference> FindPictureReferences(const std::string& page) {
    std::vector<PictureReference> found;
    TagReader(page, found).Read();
    return found;
}

std::string ReplacePictureReferences(const std::string& page,
                                     const std::vector<PictureReference>& references,
                                     const std::vector<std::string>& values) {
    std::string replaced;
    replaced.reserve(page.size());
    std::size_t copied = 0;
    // References must be in ascending, non-overlapping order, as the reader yields them; items
    // beyond the shorter list are left unchanged. Example: in "<img src='a'>" the value has begin
    // 10 and end 11, and "p0" gives "<img src='p0'>".
    for (std::size_t i = 0; i < references.size() && i < values.size(); ++i) {
        replaced.append(page, copied, references[i].begin - copied);
        replaced += values[i];
        copied = references[i].end;
    }
    replaced.append(page, copied);
    return replaced;
}
