#pragma once

#include <string>

// Whether "Localization" holds a language code and nothing else: two or three lower-case
// letters, optionally "_" and a two-letter upper-case region ("deu", "de", "pt_BR"). Anything
// else could lead the catalog's name out of the program folder, so it is ignored.
bool IsPlainLanguageCode(const std::string& code);

// Overlays the string table with the catalog "qlm.<code>" of the program folder, only when the
// code is plain and the catalog carries the program's version text and is whole. True when the
// catalog is in use.
bool LoadLanguageCatalog(const std::string& programFolder, const std::string& code);
