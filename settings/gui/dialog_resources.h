#pragma once

#include <string>

namespace qm::gui {

// The settings windows' layouts are XRC files in the program folder's "dialogs", read once on
// first use. False, with the reason in the error log, when the file is missing or damaged; the
// window then cannot be built.
bool LoadDialogResource(const std::string& fileName);

} // namespace qm::gui
