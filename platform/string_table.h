#pragma once

#include "platform/win_types.h"

#include <filesystem>
#include <string>

namespace qm {

// User-visible texts live in the string table, not in code: resources/strings/*.txt, copied
// beside the programs. Each line is "<id><TAB><text>"; in the text "\n", "\r", "\t" and "\\"
// stand for the control characters and the backslash. Lines starting with '#' are comments.
// An id that is not in the table gives an empty text.
std::string LoadString(UINT id);

// Formats a table text with printf-style arguments, as the programs' messages expect.
template <typename... Args> std::string FormatString(UINT id, Args... args);

// The folder the table is read from; by default the program folder's "strings". Tests point it
// elsewhere. Changing it drops what was loaded.
void SetStringTableFolder(const std::filesystem::path& folder);

// Lays the texts of a catalog (lines as in the table) over the table's. A catalog with a line
// that is neither a comment nor an entry is damaged and not used. False when it was not used.
// An empty path removes the overlay.
bool SetStringOverlay(const std::filesystem::path& catalog);
// The folder of the running executable, with a trailing separator.
std::string ProgramFolder();

} // namespace qm

#include "platform/string_table_format.h"
