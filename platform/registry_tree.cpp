/*
 * Holds the settings of one root in memory and converts them to and from the store's text file.
 * Keys sit in a map keyed by their case-folded normal path, so lookups ignore ASCII case and the
 * sub keys of a key follow it as one sorted run. Each key keeps the spelling it was first created
 * with and a vector of values, whose names also compare without ASCII case. ToText writes a
 * comment header, then one "[path]" section per key that needs one, with one value per line. Parse
 * reads that back through CreateKey and SetValue and records each line it cannot use as dropped.
 */
#include "platform/registry_tree.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace qm {
namespace {

// Written first by ToText; Parse skips it like any line starting with '#'.
constexpr std::string_view kFileComment =
    "# Settings of Quillmere and Orlendis: one [key] per section, then its values as\n"
    "# \"name\"=sz:\"text\", \"name\"=dword:number or \"name\"=hex:bytes.\n";
constexpr std::string_view kTextPrefix = "sz:";
constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kBinaryPrefix = "hex:";
// Any other type, or a REG_DWORD that is not four bytes long, is written as hex(<type number>):
// followed by its bytes.
constexpr std::string_view kTypedBytesPrefix = "hex(";

// ASCII only: the bytes of multi-byte characters compare exactly.
char FoldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldChar);
    return folded;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldChar(x) == FoldChar(y);
           });
}

// Bytes 0x00 to 0x1F and 0x7F; bytes from 0x80 up, as in UTF-8 text, pass unchanged.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// "a\b\c" gives "a\b", and "a" gives the root ""; expects a normal path.
std::string ParentPath(const std::string& path) {
    size_t separator = path.rfind('\\');
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Escapes every line feed and other control byte, so a value always stays on one line, which Parse
// needs because it splits at line feeds. Quotes and backslashes are escaped so ReadQuoted finds
// the real closing quote; byte 0x01 becomes \x01.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (IsControl(c)) {
                char escape[5];
                // Backslash, x, two digits and the terminating zero fill the five bytes.
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Returns -1 for any character that is not a hex digit; accepts either case.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = FoldChar(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Reads a quoted text starting at pos (which must hold the opening quote) and leaves pos behind
// the closing quote.
std::optional<std::string> ReadQuoted(std::string_view line, size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') {
        return std::nullopt;
    }
    std::string text;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash that ends the line has nothing to escape.
        if (++pos == line.size()) {
            return std::nullopt;
        }
        switch (line[pos]) {
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case '"':
        case '\\':
            text += line[pos];
            break;
        case 'x': {
            // pos is on the x; both digits must lie inside the line.
            if (pos + 2 >= line.size()) {
                return std::nullopt;
            }
            int high = HexDigit(line[pos + 1]);
            int low = HexDigit(line[pos + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            text += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        // Only the escapes AppendQuoted writes are accepted.
        default:
            return std::nullopt;
        }
    }
    // The line ended without a closing quote.
    return std::nullopt;
}

// Two lower-case digits per byte, separated by commas: {0x0A, 0xFF} gives "0a,ff". An empty value
// adds nothing, so its line ends at "hex:".
void AppendBytes(std::string& out, const std::vector<BYTE>& data) {
    for (size_t i = 0; i < data.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : ",%02x", data[i]);
        out += hex;
    }
}

// The inverse of AppendBytes, where an empty text is an empty value. "a" and "0a0b" are refused,
// because pairs must be complete and separated by commas.
std::optional<std::vector<BYTE>> ReadBytes(std::string_view text) {
    std::vector<BYTE> data;
    size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 2 > text.size()) {
            return std::nullopt;
        }
        int high = HexDigit(text[pos]);
        int low = HexDigit(text[pos + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        data.push_back(static_cast<BYTE>(high * 16 + low));
        pos += 2;
        if (pos < text.size() && text[pos++] != ',') {
            return std::nullopt;
        }
        // A trailing comma is refused: for "0a," the comma is consumed, the end is reached, and
        // this check fails.
        if (pos == text.size() && text.back() == ',') {
            return std::nullopt;
        }
    }
    return data;
}

// Decimal digits only: a sign, an empty text, trailing characters or anything above 4294967295
// make it fail.
std::optional<DWORD> ReadNumber(std::string_view text) {
    DWORD number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return number;
}

// REG_SZ bytes whose only zero is the last byte. "a\0b\0" is not plain, so it is written in the
// hex(<type>): form and keeps every byte.
bool IsPlainText(const RegistryValue& value) {
    return value.type == REG_SZ && !value.data.empty() && value.data.back() == 0 &&
           std::find(value.data.begin(), value.data.end() - 1, 0) == value.data.end() - 1;
}

void AppendValue(std::string& out, const RegistryValue& value) {
    AppendQuoted(out, value.name);
    out += '=';
    if (IsPlainText(value)) {
        out += kTextPrefix;
        // The terminating zero is left out here and added back by ReadValue.
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size() - 1));
    } else if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD)) {
        DWORD number = 0;
        for (size_t i = 0; i < sizeof(DWORD); ++i) {
            number |= static_cast<DWORD>(value.data[i]) << (8 * i);
        }
        out += kDwordPrefix;
        out += std::to_string(number);
    } else {
        if (value.type == REG_BINARY) {
            out += kBinaryPrefix;
        } else {
            out += kTypedBytesPrefix;
            out += std::to_string(value.type);
            out += "):";
        }
        AppendBytes(out, value.data);
    }
    out += '\n';
}

std::optional<RegistryValue> ReadValue(std::string_view line) {
    size_t pos = 0;
    std::optional<std::string> name = ReadQuoted(line, pos);
    if (!name || pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    std::string_view data = line.substr(pos + 1);
    // REG_BINARY unless a prefix says otherwise.
    RegistryValue value{*name, REG_BINARY, {}};
    if (data.starts_with(kTextPrefix)) {
        size_t textPos = kTextPrefix.size();
        std::optional<std::string> text = ReadQuoted(data, textPos);
        // Nothing may follow the closing quote.
        if (!text || textPos != data.size()) {
            return std::nullopt;
        }
        value.type = REG_SZ;
        value.data.assign(text->begin(), text->end());
        value.data.push_back(0);
        return value;
    }
    if (data.starts_with(kDwordPrefix)) {
        std::optional<DWORD> number = ReadNumber(data.substr(kDwordPrefix.size()));
        if (!number) {
            return std::nullopt;
        }
        value.type = REG_DWORD;
        for (size_t i = 0; i < sizeof(DWORD); ++i) {
            value.data.push_back(static_cast<BYTE>(*number >> (8 * i)));
        }
        return value;
    }
    std::string_view bytes;
    if (data.starts_with(kBinaryPrefix)) {
        bytes = data.substr(kBinaryPrefix.size());
    } else if (data.starts_with(kTypedBytesPrefix)) {
        // The first "):" ends the type number: "hex(7):01" gives type 7 and the single byte 01.
        size_t close = data.find("):");
        std::optional<DWORD> type = close == std::string_view::npos
                                        ? std::nullopt
                                        : ReadNumber(data.substr(kTypedBytesPrefix.size(),
                                                                 close - kTypedBytesPrefix.size()));
        if (!type) {
            return std::nullopt;
        }
        value.type = *type;
        bytes = data.substr(close + 2);
    } else {
        return std::nullopt;
    }
    std::optional<std::vector<BYTE>> parsed = ReadBytes(bytes);
    if (!parsed) {
        return std::nullopt;
    }
    value.data = std::move(*parsed);
    return value;
}

} // namespace

// The root key, with path "", exists in every tree; DeleteTree refuses to remove it.
RegistryTree::RegistryTree() {
    m_keys.emplace(std::string(), RegistryKey{});
}

// Drops empty segments and keeps case: "\a\\b\" becomes "a\b". The loop runs until start passes
// the end, so the last segment is taken too.
std::string RegistryTree::NormalPath(std::string_view path) {
    std::string normal;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) {
            if (!normal.empty()) {
                normal += '\\';
            }
            normal += path.substr(start, end - start);
        }
        start = end + 1;
    }
    return normal;
}

const RegistryKey* RegistryTree::FindKey(std::string_view path) const {
    // "Software\X" and "software\x" fold to the same map key.
    auto found = m_keys.find(Fold(NormalPath(path)));
    return found == m_keys.end() ? nullptr : &found->second;
}

RegistryKey* RegistryTree::FindKey(std::string_view path) {
    return const_cast<RegistryKey*>(std::as_const(*this).FindKey(path));
}

// Checks the whole length, each segment's length and the depth against kMaxPathLength,
// kMaxNameLength and kMaxDepth, and refuses control bytes; the empty root path passes.
bool RegistryTree::IsAllowedPath(std::string_view normalPath) {
    if (normalPath.size() > kMaxPathLength) {
        return false;
    }
    size_t depth = 0;
    size_t start = 0;
    while (start < normalPath.size()) {
        size_t end = std::min(normalPath.find('\\', start), normalPath.size());
        if (end - start > kMaxNameLength || ++depth > kMaxDepth) {
            return false;
        }
        start = end + 1;
    }
    return std::none_of(normalPath.begin(), normalPath.end(),
                        [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

LONG RegistryTree::CreateKey(std::string_view path, bool& created) {
    std::string normal = NormalPath(path);
    if (!IsAllowedPath(normal)) {
        return ERROR_INVALID_NAME;
    }
    // Decided before inserting anything, since parents may be inserted along with the key.
    created = !FindKey(normal);
    // Once one key on the way up exists, all above it do too.
    for (std::string key = normal; !key.empty(); key = ParentPath(key)) {
        // Each missing level is stored under its folded path with the spelling given here;
        // try_emplace fails at the first level that is already present.
        if (!m_keys.try_emplace(Fold(key), RegistryKey{key, {}}).second) {
            break;
        }
    }
    return ERROR_SUCCESS;
}

bool RegistryTree::HasSubKeys(const std::string& foldedPath) const {
    // No stored path ends in a separator, so the first key after "path\" is the first one below
    // it, if there is one; for the root, any other key counts.
    std::string below = foldedPath.empty() ? std::string() : foldedPath + '\\';
    auto next = m_keys.upper_bound(below);
    return next != m_keys.end() && next->first.starts_with(below);
}

bool RegistryTree::DeleteTree(std::string_view path) {
    std::string folded = Fold(NormalPath(path));
    if (folded.empty() || !m_keys.erase(folded)) {
        return false;
    }
    // The separator keeps "ab" when "a" is deleted; the keys below "a" form one sorted run
    // starting at "a\".
    std::string below = folded + '\\';
    auto first = m_keys.lower_bound(below);
    auto last = first;
    while (last != m_keys.end() && last->first.starts_with(below)) {
        ++last;
    }
    m_keys.erase(first, last);
    return true;
}

const RegistryValue* RegistryTree::FindValue(const RegistryKey& key, std::string_view name) {
    // A linear search for the first name that matches without regard to ASCII case.
    auto found =
        std::find_if(key.values.begin(), key.values.end(),
                     [&](const RegistryValue& value) { return SameName(value.name, name); });
    return found == key.values.end() ? nullptr : &*found;
}

void RegistryTree::SetValue(RegistryKey& key, RegistryValue value) {
    auto found = std::find_if(key.values.begin(), key.values.end(), [&](const RegistryValue& old) {
        return SameName(old.name, value.name);
    });
    // New names are appended, so values keep the order in which they were first set, and ToText
    // writes them in that order.
    if (found == key.values.end()) {
        key.values.push_back(std::move(value));
    } else {
        // The registry keeps a value's name as first written.
        value.name = found->name;
        *found = std::move(value);
    }
}

bool RegistryTree::DeleteValue(RegistryKey& key, std::string_view name) {
    auto found =
        std::find_if(key.values.begin(), key.values.end(),
                     [&](const RegistryValue& value) { return SameName(value.name, name); });
    if (found == key.values.end()) {
        return false;
    }
    key.values.erase(found);
    return true;
}

std::string RegistryTree::ToText() const {
    std::string text(kFileComment);
    // Map order is folded-path order, so each parent's section comes before those of its sub keys.
    for (const auto& [folded, key] : m_keys) {
        // A key's path names every key above it: those without values of their own need no
        // section, or a deep path would be written once for every level it has.
        if (key.values.empty() && (folded.empty() || HasSubKeys(folded))) {
            continue;
        }
        // A key with neither values nor sub keys still gets an empty section, so it survives a
        // reload. The root with values is written as "[]", which Parse reads back as the root,
        // because CreateKey accepts the empty path.
        text += "\n[" + key.path + "]\n";
        for (const RegistryValue& value : key.values) {
            AppendValue(text, value);
        }
    }
    return text;
}

ParsedRegistryText RegistryTree::Parse(std::string_view text) {
    ParsedRegistryText parsed;
    // Flags a text that is empty as a whole.
    parsed.damage.empty = text.empty();
    RegistryTree& tree = parsed.tree;
    // Values under a header that names no key have nowhere to go.
    RegistryKey* current = tree.FindKey("");
    size_t start = 0;
    while (start < text.size()) {
        const size_t lineFeed = text.find('\n', start);
        const size_t end = std::min(lineFeed, text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Lines ending in CR LF are accepted.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Every line the program writes ends in a line feed; one without was cut, and what it
        // still reads as (a number missing its last digits) would be wrong.
        if (lineFeed == std::string_view::npos) {
            // Even a well-formed last line is dropped when its line feed is missing.
            parsed.damage.droppedLines.emplace_back(line);
            continue;
        }
        if (line.front() == '[') {
            bool created = false;
            // For the one-character line "[" this is empty; the size check below then refuses the
            // line.
            const std::string_view path = line.substr(1, line.size() - 2);
            // A refused header (no closing bracket, or a path IsAllowedPath rejects) leaves
            // current null, so every value line up to the next good header is dropped too.
            current = line.size() >= 2 && line.back() == ']' &&
                              tree.CreateKey(path, created) == ERROR_SUCCESS
                          ? tree.FindKey(path)
                          : nullptr;
            if (!current) {
                parsed.damage.droppedLines.emplace_back(line);
            }
            continue;
        }
        // Value lines before any header go to the root, where current starts.
        std::optional<RegistryValue> value = current ? ReadValue(line) : std::nullopt;
        if (!value) {
            parsed.damage.droppedLines.emplace_back(line);
            continue;
        }
        // A name repeated within one section replaces the earlier value but keeps the earlier
        // spelling.
        SetValue(*current, std::move(*value));
    }
    return parsed;
}

} // namespace qm
