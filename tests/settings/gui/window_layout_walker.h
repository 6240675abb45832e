#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace qm::test {

// What a user sees wrong in a window at first sight, found by walking its visible controls: a
// control outside its parent's client area, two sibling controls over each other, a label or
// list cell whose text is wider than its room, a button that shows nothing, a tool bar button
// with the theme's missing-icon picture, and a text still holding a placeholder. Each fault is
// one line naming the controls by their class, id and text.
std::vector<std::string> FindLayoutFaults(wxWindow& window);

// Writes the window's picture to QM_SCREENSHOT_DIR/<name>.png when that variable names a folder.
void WriteScreenshot(wxWindow& window, const std::string& name);

} // namespace qm::test
