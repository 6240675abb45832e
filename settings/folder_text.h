#pragma once

#include <string>

// The image folder as the settings store it: with a trailing "/" (an empty text stays empty, so
// the camera takes its default folder).
std::string NormaliseImageFolder(const std::string& folder);
// The sub-folder template as stored: no leading "/", which would make it absolute, and a
// trailing one.
std::string NormaliseSubFolderTemplate(const std::string& folderTemplate);
