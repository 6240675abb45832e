#pragma once

#include <filesystem>

namespace qm {

// The per-user base folders of the freedesktop base directory rules: the variable when it holds
// an absolute path, else the default below the home folder.
std::filesystem::path HomeFolder();
std::filesystem::path XdgConfigHome();
std::filesystem::path XdgDataHome();

} // namespace qm
