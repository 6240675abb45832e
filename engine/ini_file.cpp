/*
 * Holds an INI file as a vector of trimmed, non-empty lines and answers every read or write by
 * scanning that vector. A section is the run of lines after its header up to the next header, and
 * a key is found by its text before "=". Public members take m_mutex and then call the *Locked
 * helpers, which assume it is held. Since std::mutex is not recursive, a member that already holds
 * it (ReadFont, WriteFont) must use only those helpers. Numbers go through the C locale both ways,
 * so a file reads the same under any process locale.
 */
#include "engine/ini_file.h"

#include "platform/atomic_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <unistd.h>

namespace {

// The characters Trim and its halves strip; they include CR, so the CR of a CRLF file never
// reaches a stored line.
constexpr char kWhiteSpace[] = " \t\r\n\v\f";
constexpr char kListSeparator = '"';
// Shared by ReadPoint and WritePoint, so a written point, e.g. "POINT(3,-4)", parses back with the
// same pattern.
constexpr char kPointFormat[] = "POINT(%d,%d)";

// Returns an empty string for all-whitespace text, otherwise the slice from the first to the last
// non-whitespace character, e.g. "  a b \r" gives "a b".
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

std::string TrimRight(const std::string& text) {
    size_t last = text.find_last_not_of(kWhiteSpace);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string TrimLeft(const std::string& text) {
    size_t first = text.find_first_not_of(kWhiteSpace);
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Needs at least three characters, so "[]" is an ordinary line and no section has an empty name.
bool IsHeader(const std::string& line) {
    return line.size() >= 3 && line.front() == '[' && line.back() == ']';
}

// The key of a key line ("" for a line without "=" or with "=" first).
std::string KeyOf(const std::string& line) {
    size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : TrimRight(line.substr(0, equals));
}

// Folds only ASCII A to Z, so "Port" matches "PORT" but other letters must match exactly.
bool SameKey(const std::string& a, const std::string& b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

// Numbers are read and written the same way whatever locale the process has set.
locale_t ClassicLocale() {
    // Created once, on first use, and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

double ToDouble(const std::string& text) {
    return strtod_l(text.c_str(), nullptr, ClassicLocale());
}

// Base 10; text with no leading digits gives 0, and out-of-range text saturates at the long long
// limits before ClampToLong narrows it.
long long ToInteger(const std::string& text) {
    return strtoll_l(text.c_str(), nullptr, 10, ClassicLocale());
}

// Saturates instead of wrapping, e.g. "3000000000" read as LONG gives 2147483647.
LONG ClampToLong(long long value) {
    return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

LONG ToLong(const std::string& text) {
    return ClampToLong(ToInteger(text));
}

// Reads the value text and converts it; the target is untouched when the key is missing.
template <typename T, typename Convert>
BOOL ReadConverted(const CIniFile& ini, const std::string& section, const std::string& key,
                   T& value, Convert convert) {
    std::string text;
    if (!ini.ReadString(section, key, text)) {
        return FALSE;
    }
    value = convert(text);
    return TRUE;
}

// One font member; exactly one of the two pointers is set, telling whether it is a LONG or a BYTE
// field of LOGFONT.
struct FontField {
    const char* suffix;
    LONG LOGFONT::*longField;
    BYTE LOGFONT::*byteField;
};

// ReadFont reads and WriteFont writes in this order; the face name follows separately as the
// fourteenth key.
constexpr FontField kFontFields[] = {
    {".lfHeight", &LOGFONT::lfHeight, nullptr},
    {".lfWidth", &LOGFONT::lfWidth, nullptr},
    {".lfEscapement", &LOGFONT::lfEscapement, nullptr},
    {".lfOrientation", &LOGFONT::lfOrientation, nullptr},
    {".lfWeight", &LOGFONT::lfWeight, nullptr},
    {".lfItalic", nullptr, &LOGFONT::lfItalic},
    {".lfUnderline", nullptr, &LOGFONT::lfUnderline},
    {".lfStrikeOut", nullptr, &LOGFONT::lfStrikeOut},
    {".lfCharSet", nullptr, &LOGFONT::lfCharSet},
    {".lfOutPrecision", nullptr, &LOGFONT::lfOutPrecision},
    {".lfClipPrecision", nullptr, &LOGFONT::lfClipPrecision},
    {".lfQuality", nullptr, &LOGFONT::lfQuality},
    {".lfPitchAndFamily", nullptr, &LOGFONT::lfPitchAndFamily},
};
constexpr char kFaceNameSuffix[] = ".lfFaceName";

} // namespace

BOOL CIniFile::Load(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
    // Binary mode hands CRLF and LF files alike to SplitLinesLocked, where Trim drops the CR.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return FALSE;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() catches a read that failed midway; the lines stay empty because they were cleared
    // before opening.
    if (in.bad()) {
        return FALSE;
    }
    SplitLinesLocked(text);
    return TRUE;
}

void CIniFile::LoadText(const std::string& text) {
    std::lock_guard lock(m_mutex);
    SplitLinesLocked(text);
}

// Splits on LF only, trims each piece and drops empty ones, e.g. "a\r\n\r\n  b=1 \n" gives "a" and
// "b=1"; blank lines and indentation are therefore not kept by Save.
void CIniFile::SplitLinesLocked(const std::string& text) {
    m_lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        // For a last line without a newline, find gives npos and end becomes text.size(); start
        // then passes the end and the loop stops.
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = Trim(text.substr(start, end - start));
        if (!line.empty()) {
            m_lines.push_back(std::move(line));
        }
        start = end + 1;
    }
}

// TRUE only when qm::ReplaceFileAtomically returns 0. GetSavedText takes and releases the lock
// itself, so the text is a snapshot and the file is written outside the lock.
BOOL CIniFile::Save(const std::string& path) const {
    // Private (0600): camera files hold passwords.
    return qm::ReplaceFileAtomically(path, GetSavedText()) == 0;
}

std::string CIniFile::GetSavedText() const {
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

size_t CIniFile::GetSavedSize() const {
    std::lock_guard lock(m_mutex);
    size_t size = 0;
    for (const std::string& line : m_lines) {
        // Two bytes per line for the CR LF that GetSavedText appends, so this equals its length
        // without building the string.
        size += line.size() + 2;
    }
    return size;
}

void CIniFile::Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

int CIniFile::FindSection(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    return FindSectionLocked(name);
}

// Names compare with case and the first matching header wins, so a later section of the same name
// is never found by any reader or writer.
int CIniFile::FindSectionLocked(const std::string& name) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string& line = m_lines[i];
        // Compares the text between the brackets with name.
        if (IsHeader(line) && line.compare(1, line.size() - 2, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns the header's index, existing or new; a new section goes at the end of the file.
int CIniFile::AddSection(const std::string& name) {
    std::lock_guard lock(m_mutex);
    if (name.empty()) {
        return -1;
    }
    int index = FindSectionLocked(name);
    if (index >= 0) {
        return index;
    }
    m_lines.push_back("[" + name + "]");
    return static_cast<int>(m_lines.size()) - 1;
}

BOOL CIniFile::IsSectionLine(int index) const {
    std::lock_guard lock(m_mutex);
    return IsSectionLineLocked(index);
}

// Any out-of-range index, negative included, gives false.
bool CIniFile::IsSectionLineLocked(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_lines.size() &&
           IsHeader(m_lines[static_cast<size_t>(index)]);
}

int CIniFile::FindKey(int start, const std::string& key, std::string& value) const {
    std::lock_guard lock(m_mutex);
    return FindKeyLocked(start, key, value);
}

// A negative start counts as 0. The scan stops at the first header, so start should be just past a
// section's header; a start on a header finds nothing.
int CIniFile::FindKeyLocked(int start, const std::string& key, std::string& value) const {
    for (size_t i = static_cast<size_t>(std::max(start, 0)); i < m_lines.size(); ++i) {
        const std::string& line = m_lines[i];
        if (IsHeader(line)) {
            return -1;
        }
        size_t equals = line.find('=');
        // The key is the text before the first "=" without trailing spaces, the value everything
        // after it without leading spaces, so "Name = a=b" gives key "Name" and value "a=b".
        if (equals != std::string::npos && SameKey(TrimRight(line.substr(0, equals)), key)) {
            value = TrimLeft(line.substr(equals + 1));
            return static_cast<int>(i);
        }
    }
    return -1;
}

BOOL CIniFile::GetNextKey(const std::string& section, std::string& key) const {
    std::lock_guard lock(m_mutex);
    int header = FindSectionLocked(section);
    size_t first = header < 0 ? 0 : static_cast<size_t>(header) + 1;
    bool passed = key.empty();
    for (size_t i = first; i < m_lines.size() && !IsHeader(m_lines[i]); ++i) {
        std::string candidate = KeyOf(m_lines[i]);
        if (candidate.empty()) {
            continue;
        }
        if (!passed) {
            passed = candidate == key;
            continue;
        }
        // A key seen before this line was given already; taking it again would start the
        // walk over and never end.
        bool seen = std::any_of(m_lines.begin() + static_cast<std::ptrdiff_t>(first),
                                m_lines.begin() + static_cast<std::ptrdiff_t>(i),
                                [&](const std::string& line) { return KeyOf(line) == candidate; });
        if (!seen) {
            key = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

// Only the first header of that name is searched, and within it the first matching key.
bool CIniFile::LookupLocked(const std::string& section, const std::string& key,
                            std::string& value) const {
    int header = FindSectionLocked(section);
    return header >= 0 && FindKeyLocked(header + 1, key, value) >= 0;
}

BOOL CIniFile::ReadString(const std::string& section, const std::string& key,
                          std::string& value) const {
    std::lock_guard lock(m_mutex);
    return LookupLocked(section, key, value);
}

BOOL CIniFile::ReadInt(const std::string& section, const std::string& key, int& value) const {
    return ReadConverted(*this, section, key, value, ToLong);
}

BOOL CIniFile::ReadLong(const std::string& section, const std::string& key, LONG& value) const {
    return ReadConverted(*this, section, key, value, ToLong);
}

BOOL CIniFile::ReadDword(const std::string& section, const std::string& key, DWORD& value) const {
    // Keeps the low 32 bits, so a DWORD written as a negative number reads back unchanged.
    return ReadConverted(*this, section, key, value, [](const std::string& text) {
        // e.g. "-1" reads as 0xFFFFFFFF, and so does "4294967295".
        return static_cast<DWORD>(ToInteger(text));
    });
}

BOOL CIniFile::ReadFloat(const std::string& section, const std::string& key, float& value) const {
    return ReadConverted(*this, section, key, value, [](const std::string& text) {
        // In the C locale strtod_l stops at a comma, so "1,5" reads as 1.
        return static_cast<float>(ToDouble(text));
    });
}

BOOL CIniFile::ReadDouble(const std::string& section, const std::string& key, double& value) const {
    return ReadConverted(*this, section, key, value, [](std::string text) {
        // Every comma becomes a point first, so "1,5" and "1.5" both read as 1.5, while "1,000.5"
        // becomes "1.000.5" and reads as 1.
        std::replace(text.begin(), text.end(), ',', '.');
        return ToDouble(text);
    });
}

BOOL CIniFile::ReadPoint(const std::string& section, const std::string& key, POINT& point) const {
    std::string text;
    if (!ReadString(section, key, text)) {
        return FALSE;
    }
    int x = 0, y = 0;
    // Numbers sscanf cannot parse stay 0, e.g. "POINT(7" gives (7,0).
    std::sscanf(text.c_str(), kPointFormat, &x, &y);
    point = POINT{x, y};
    return TRUE;
}

BOOL CIniFile::ReadStringList(const std::string& section, const std::string& key,
                              std::vector<std::string>& items) const {
    std::string text;
    if (!ReadString(section, key, text)) {
        return FALSE;
    }
    // Cleared only once the key is known to exist, so a missing key leaves the caller's list as it
    // was.
    items.clear();
    size_t start = 0;
    // Each double quote ends an item and text after the last quote is one more item: a"b" gives a
    // and b, so does a"b, and an empty value gives no items.
    for (size_t quote = text.find(kListSeparator); quote != std::string::npos;
         quote = text.find(kListSeparator, start)) {
        items.push_back(text.substr(start, quote - start));
        start = quote + 1;
    }
    if (start < text.size()) {
        items.push_back(text.substr(start));
    }
    return TRUE;
}

BOOL CIniFile::ReadFont(const std::string& section, const std::string& key, LOGFONT& font) const {
    // One lock across all fourteen lookups, so every field comes from the same state of the file;
    // LookupLocked is used because ReadString would take the mutex again.
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const FontField& field : kFontFields) {
        // A missing field returns FALSE with the fields read before it already stored in font.
        if (!LookupLocked(section, key + field.suffix, text)) {
            return FALSE;
        }
        long long number = ToInteger(text);
        if (field.longField) {
            font.*field.longField = ClampToLong(number);
        } else {
            // Keeps the low eight bits, e.g. 300 stores 44.
            font.*field.byteField = static_cast<BYTE>(number & 0xFF);
        }
    }
    if (!LookupLocked(section, key + kFaceNameSuffix, text)) {
        return FALSE;
    }
    // Truncated to leave room for the terminator, so lfFaceName is always NUL-terminated.
    size_t length = std::min(text.size(), sizeof font.lfFaceName - 1);
    std::copy_n(text.begin(), length, font.lfFaceName);
    font.lfFaceName[length] = '\0';
    return TRUE;
}

// Appends a missing section at the end and writes "key = value" with the key spelled as the caller
// gives it, replacing the section's first line of that key.
BOOL CIniFile::WriteLineLocked(const std::string& section, const std::string& key,
                               const std::string& value) {
    if (section.empty()) {
        return FALSE;
    }
    int header = FindSectionLocked(section);
    if (header < 0) {
        m_lines.push_back("[" + section + "]");
        header = static_cast<int>(m_lines.size()) - 1;
    }
    std::string line = key + " = " + value;
    std::string old;
    int index = FindKeyLocked(header + 1, key, old);
    if (index >= 0) {
        m_lines[static_cast<size_t>(index)] = std::move(line);
    } else {
        // A new key goes directly after the header, so keys added one after another come out
        // reversed: writing a then b to a new section gives the header, b, then a.
        m_lines.insert(m_lines.begin() + header + 1, std::move(line));
    }
    return TRUE;
}

BOOL CIniFile::WriteText(const std::string& section, const std::string& key,
                         const std::string& value) {
    std::lock_guard lock(m_mutex);
    return WriteLineLocked(section, key, value);
}

BOOL CIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    return WriteText(section, key, value);
}

BOOL CIniFile::WriteInt(const std::string& section, const std::string& key, int value) {
    return WriteText(section, key, std::to_string(value));
}

BOOL CIniFile::WriteLong(const std::string& section, const std::string& key, LONG value) {
    return WriteText(section, key, std::to_string(value));
}

BOOL CIniFile::WriteDword(const std::string& section, const std::string& key, DWORD value) {
    // Reinterprets the bits as signed, e.g. 0xFFFFFFFF is written "-1", which ReadDword turns
    // back.
    return WriteText(section, key, std::to_string(static_cast<std::int32_t>(value)));
}

BOOL CIniFile::WriteFloat(const std::string& section, const std::string& key, float value) {
    char text[64];
    // to_chars ignores the locale, so 1.5f becomes "1.500000" with a point; 64 bytes hold even the
    // largest float in this form.
    auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                std::chars_format::fixed, 6);
    return WriteText(section, key, std::string(text, result.ptr));
}

BOOL CIniFile::WritePoint(const std::string& section, const std::string& key, POINT point) {
    char text[64];
    std::snprintf(text, sizeof text, kPointFormat, static_cast<int>(point.x),
                  static_cast<int>(point.y));
    return WriteText(section, key, text);
}

BOOL CIniFile::WriteStringList(const std::string& section, const std::string& key,
                               const std::vector<std::string>& items) {
    std::string value;
    // Every item, the last included, gets a trailing quote, so an empty list writes an empty value
    // and reads back as no items.
    for (const std::string& item : items) {
        value += item;
        value += kListSeparator;
    }
    return WriteText(section, key, value);
}

BOOL CIniFile::WriteFont(const std::string& section, const std::string& key, const LOGFONT& font) {
    // One lock across all fourteen lines, so a reader on another thread never sees half of a font.
    std::lock_guard lock(m_mutex);
    for (const FontField& field : kFontFields) {
        // BYTE fields are widened first, so they are written as 0 to 255.
        int number = field.longField ? static_cast<int>(font.*field.longField)
                                     : static_cast<int>(font.*field.byteField);
        WriteLineLocked(section, key + field.suffix, std::to_string(number));
    }
    // strnlen stops at the array's end, so a face name that fills lfFaceName without a terminator
    // is still read within it.
    std::string face(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
    WriteLineLocked(section, key + kFaceNameSuffix, face);
    return TRUE;
}
