/*
 * Maps the class library's profile calls onto CRegistry under HKEY_CURRENT_USER. Each call builds
 * its own CRegistry on "<program key>\<section>", so no key stays open between calls. The program
 * key is a global guarded by a mutex; reads fall back to the caller's default, and writes create
 * the section key first.
 */
#include "platform/registry_profile.h"

#include "platform/registry.h"

#include <mutex>

namespace qm {
namespace {

std::mutex g_mutex;
std::string g_programKey;

// Before SetProfileKey is called the key is empty, and NormalPath drops the leading separator, so
// sections land directly under the root.
std::string SectionKey(const std::string& section) {
    return GetProfileKey() + "\\" + section;
}

} // namespace

void SetProfileKey(const std::string& programKey) {
    std::lock_guard lock(g_mutex);
    g_programKey = programKey;
}

std::string GetProfileKey() {
    std::lock_guard lock(g_mutex);
    return g_programKey;
}

std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue) {
    CRegistry registry(HKEY_CURRENT_USER);
    std::string value;
    return registry.ReadSubKeyString(entry, value, SectionKey(section)) ? value : defaultValue;
}

UINT GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    CRegistry registry(HKEY_CURRENT_USER);
    // Preloaded so that a missing value returns the default; a default of -1 comes back as
    // 0xFFFFFFFF.
    DWORD value = static_cast<DWORD>(defaultValue);
    registry.ReadSubKeyDword(entry, value, SectionKey(section));
    return value;
}

BOOL WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& value) {
    CRegistry registry(HKEY_CURRENT_USER);
    return registry.WriteSubKeyString(entry, value, SectionKey(section));
}

BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    CRegistry registry(HKEY_CURRENT_USER);
    return registry.WriteSubKeyDword(entry, static_cast<DWORD>(value), SectionKey(section));
}

BOOL DeleteProfileEntry(const std::string& section, const std::string& entry) {
    // Opens without creating, so a missing section gives FALSE and the file is not written.
    CRegistry registry(SectionKey(section), HKEY_CURRENT_USER);
    return registry.DeleteValue(entry);
}

} // namespace qm
