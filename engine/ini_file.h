#pragma once

#include "platform/win_types.h"

#include <mutex>
#include <string>
#include <vector>

// An INI-style text file held as its list of trimmed, non-empty lines. Writers change or insert
// single lines, so everything the program does not understand survives a load and save.
// Section names match with case, key names without. Every member takes the object's lock, so
// one thread may read while another writes (the download callback reads credentials that the
// settings sheet writes).
class CIniFile {
public:
    CIniFile() = default;
    virtual ~CIniFile() = default;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Replaces the lines with the file's; FALSE (and no lines) when it cannot be read.
    BOOL Load(const std::string& path);
    // Replaces the lines with those of text, as Load does with a file's.
    void LoadText(const std::string& text);
    // Writes every line ending in CR LF into a new private file that then replaces path, so a
    // failed write never leaves a damaged file behind.
    BOOL Save(const std::string& path) const;
    // The size in bytes of the file Save would write now.
    size_t GetSavedSize() const;
    // The text Save would write now.
    std::string GetSavedText() const;
    void Clear();

    // Index of the section's header line, or -1.
    int FindSection(const std::string& name) const;
    // Appends the header when the section is missing; -1 for an empty name.
    int AddSection(const std::string& name);
    BOOL IsSectionLine(int index) const;
    // Searches from start up to the next header; sets value and returns the line index, or -1.
    int FindKey(int start, const std::string& key, std::string& value) const;
    // Enumerates a section's keys: an empty key gives the first, a key the one after it. Each
    // key is given once, in the order in which it first appears.
    BOOL GetNextKey(const std::string& section, std::string& key) const;

    // Readers leave the out value untouched and return FALSE when section or key is missing.
    BOOL ReadString(const std::string& section, const std::string& key, std::string& value) const;
    BOOL ReadInt(const std::string& section, const std::string& key, int& value) const;
    BOOL ReadLong(const std::string& section, const std::string& key, LONG& value) const;
    BOOL ReadDword(const std::string& section, const std::string& key, DWORD& value) const;
    // A comma is no decimal sign here ...
    BOOL ReadFloat(const std::string& section, const std::string& key, float& value) const;
    // ... but here it is.
    BOOL ReadDouble(const std::string& section, const std::string& key, double& value) const;
    // "POINT(%d,%d)"; TRUE whenever the key exists, with 0 for what does not parse.
    BOOL ReadPoint(const std::string& section, const std::string& key, POINT& point) const;
    // Items each followed by a double quote.
    BOOL ReadStringList(const std::string& section, const std::string& key,
                        std::vector<std::string>& items) const;
    // Fourteen keys named key + ".lfHeight" and so on; FALSE at the first missing one.
    BOOL ReadFont(const std::string& section, const std::string& key, LOGFONT& font) const;

    // Writers create the section when missing, replace the key's line in place or insert it
    // directly after the header. FALSE only for an empty section name.
    BOOL WriteString(const std::string& section, const std::string& key, const std::string& value);
    BOOL WriteInt(const std::string& section, const std::string& key, int value);
    BOOL WriteLong(const std::string& section, const std::string& key, LONG value);
    // Printed as a signed number, as the file has always held it.
    BOOL WriteDword(const std::string& section, const std::string& key, DWORD value);
    // Six decimals, always with a point.
    BOOL WriteFloat(const std::string& section, const std::string& key, float value);
    BOOL WritePoint(const std::string& section, const std::string& key, POINT point);
    BOOL WriteStringList(const std::string& section, const std::string& key,
                         const std::vector<std::string>& items);
    BOOL WriteFont(const std::string& section, const std::string& key, const LOGFONT& font);

private:
    void SplitLinesLocked(const std::string& text);
    int FindSectionLocked(const std::string& name) const;
    int FindKeyLocked(int start, const std::string& key, std::string& value) const;
    bool IsSectionLineLocked(int index) const;
    // The value text of section/key, or false.
    bool LookupLocked(const std::string& section, const std::string& key, std::string& value) const;
    BOOL WriteLineLocked(const std::string& section, const std::string& key,
                         const std::string& value);
    BOOL WriteText(const std::string& section, const std::string& key, const std::string& value);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
