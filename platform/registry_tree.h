#pragma once

#include "platform/win_types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// A value keeps its raw bytes, as the registry does: a string's bytes end with its terminating
// zero, a DWORD is four bytes, least significant first.
struct RegistryValue {
    std::string name;
    DWORD type = REG_BINARY;
    std::vector<BYTE> data;
};

struct RegistryKey {
    std::string path; // as it was first spelled
    std::vector<RegistryValue> values;
};

class RegistryTree;

// What reading the file form could not take: the settings file was cut or damaged.
struct RegistryTextDamage {
    // Not one byte: the program never writes such a file.
    bool empty = false;
    // The lines left out, as they stood: values that do not parse, a header naming no key a
    // registry could hold and the values under it, and a last line without its line feed.
    std::vector<std::string> droppedLines;

    bool Any() const { return empty || !droppedLines.empty(); }
};

struct ParsedRegistryText;

// Every key of one root. Key paths are relative to the root, components separated by a
// backslash; keys and value names are compared without regard to (ASCII) case. The root itself
// is the key with the empty path and always exists.
class RegistryTree {
public:
    RegistryTree();

    const RegistryKey* FindKey(std::string_view path) const;
    RegistryKey* FindKey(std::string_view path);
    // As deep and as long a name as the registry allows a key.
    static constexpr size_t kMaxDepth = 512;
    static constexpr size_t kMaxNameLength = 255;
    static constexpr size_t kMaxPathLength = 32767;

    // Creates the key and every missing key above it. ERROR_INVALID_NAME for a component with
    // control characters (they could not be stored in the text form), a name longer than
    // kMaxNameLength, a path longer than kMaxPathLength or deeper than kMaxDepth; a file holding
    // one is damaged.
    LONG CreateKey(std::string_view path, bool& created);
    // Removes the key with everything below it; false when it did not exist (or is the root).
    bool DeleteTree(std::string_view path);

    static const RegistryValue* FindValue(const RegistryKey& key, std::string_view name);
    static void SetValue(RegistryKey& key, RegistryValue value);
    static bool DeleteValue(RegistryKey& key, std::string_view name);

    // The human-readable file form, and back. Reading takes every key and value that parses
    // and names what it left out.
    std::string ToText() const;
    static ParsedRegistryText Parse(std::string_view text);

    // "a\\\\B\\" and "A\\b" name the same key: empty components go, letters fold to lower case.
    static std::string NormalPath(std::string_view path);

private:
    static bool IsAllowedPath(std::string_view normalPath);
    bool HasSubKeys(const std::string& foldedPath) const;

    std::map<std::string, RegistryKey> m_keys; // by folded normal path
};

struct ParsedRegistryText {
    RegistryTree tree;
    RegistryTextDamage damage;
};

} // namespace qm
