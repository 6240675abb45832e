/*
 * Normalises folder text so that it ends in "/", and strips the leading slashes from the
 * sub-folder template.
 */
#include "settings/folder_text.h"

std::string NormaliseImageFolder(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') {
        return folder;
    }
    return folder + "/";
}

std::string NormaliseSubFolderTemplate(const std::string& folderTemplate) {
    // A template of only slashes becomes empty. For example, "//" gives "" and "/a/b" gives
    // "a/b/".
    const std::size_t start = folderTemplate.find_first_not_of('/');
    if (start == std::string::npos) {
        return std::string();
    }
    return NormaliseImageFolder(folderTemplate.substr(start));
}
