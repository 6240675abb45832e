#pragma once

#include "platform/win_types.h"

#include <string>

namespace qm {

// The application profile of the class library (recent files, bar and window states): each
// section is a sub key of the program key under HKEY_CURRENT_USER, each entry a value there.
// The program sets its key once at start-up, before the first profile call.
void SetProfileKey(const std::string& programKey);
std::string GetProfileKey();

std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue = {});
UINT GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
BOOL WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& value);
BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value);
// Removes an entry, as the recent-file list does for entries it no longer holds.
BOOL DeleteProfileEntry(const std::string& section, const std::string& entry);

} // namespace qm
