/*
 * Builds the catalog path only from a plain language code, and overlays the string table only when
 * that catalog's version text equals the program's; a version mismatch never reaches the overlay.
 */
#include "shell/language_catalog.h"

#include "engine/app_services.h"
#include "platform/string_table.h"

#include <regex>

bool IsPlainLanguageCode(const std::string& code) {
    static const std::regex plain("[a-z]{2,3}(_[A-Z]{2})?");
    return std::regex_match(code, plain);
}

bool LoadLanguageCatalog(const std::string& programFolder, const std::string& code) {
    if (!IsPlainLanguageCode(code)) {
        return false;
    }
    const std::string catalog = programFolder + "qlm." + code;
    return CAppServices::GetFileVersionText(catalog) == kProgramFileVersion &&
           qm::SetStringOverlay(catalog);
}
