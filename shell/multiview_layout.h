#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

// The multiview layout as the settings keep it under the program key's "Multiview" sub key:
// "Enable", the window's "Rect" in screen coordinates, and per cell "Doc_%d" (the camera file)
// with "Rect_%d" (relative to the window). The cell list ends at the first cell whose path or
// rectangle is missing or not a well-formed "RECT(l,t,r,b)".

struct MultiviewCell {
    std::string path;
    RECT rect{};
};

struct MultiviewLayout {
    bool enabled = false;
    bool hasRect = false;
    RECT rect{};
    std::vector<MultiviewCell> cells;
};

// The sub key's path under HKEY_CURRENT_USER.
std::string MultiviewKey();
// "RECT(l,t,r,b)" with four integers and nothing after it.
bool ParseRectText(const std::string& text, RECT& rect);
MultiviewLayout ReadMultiviewLayout();
// Writes what the settings page applies: "Enable", the cells (relative to rect's top-left corner),
// the end of the list after them, and "Rect".
void WriteMultiviewLayout(const MultiviewLayout& layout);
