/*
 * Reads and writes the multiview settings under the profile key's Multiview sub key of
 * HKEY_CURRENT_USER. Cells are numbered from 0, and reading stops at the first gap.
 */
#include "shell/multiview_layout.h"

#include "platform/format_string.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <cstdio>

namespace {

constexpr char kEnableValue[] = "Enable";
constexpr char kRectValue[] = "Rect";

std::string DocValue(size_t index) {
    return qm::FormatString("Doc_%d", static_cast<int>(index));
}

std::string RectValue(size_t index) {
    return qm::FormatString("Rect_%d", static_cast<int>(index));
}

bool ReadRectValue(const CRegistry& key, const std::string& name, RECT& rect) {
    return ParseRectText(key.ReadString(name), rect);
}

} // namespace

std::string MultiviewKey() {
    return qm::GetProfileKey() + "\\Multiview";
}

bool ParseRectText(const std::string& text, RECT& rect) {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int end = 0;
    // %n is not counted in sscanf's result, so 4 means all four numbers were read. The consumed
    // length must equal the text's length: "RECT(0,0,640,480)" ends at 17 and passes, while a
    // trailing blank fails.
    if (std::sscanf(text.c_str(), "RECT(%d,%d,%d,%d)%n", &left, &top, &right, &bottom, &end) != 4 ||
        end != static_cast<int>(text.size())) {
        return false;
    }
    rect = RECT{left, top, right, bottom};
    return true;
}

MultiviewLayout ReadMultiviewLayout() {
    MultiviewLayout layout;
    CRegistry key(MultiviewKey(), HKEY_CURRENT_USER);
    DWORD enable = 0;
    // A missing "Enable" value reads as disabled.
    layout.enabled = key.ReadDword(kEnableValue, enable) && enable != 0;
    layout.hasRect = ReadRectValue(key, kRectValue, layout.rect);
    for (size_t n = 0;; ++n) {
        MultiviewCell cell;
        cell.path = key.ReadString(DocValue(n));
        if (cell.path.empty() || !ReadRectValue(key, RectValue(n), cell.rect)) {
            break;
        }
        layout.cells.push_back(std::move(cell));
    }
    return layout;
}

void WriteMultiviewLayout(const MultiviewLayout& layout) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(MultiviewKey());
    key.WriteDword(kEnableValue, layout.enabled ? 1 : 0);
    const RECT& box = layout.rect;
    size_t n = 0;
    // Cells are written only with a non-empty window rectangle; otherwise n stays 0 and the list
    // reads back empty.
    if (box.right > box.left && box.bottom > box.top) {
        for (; n < layout.cells.size(); ++n) {
            const RECT& cell = layout.cells[n].rect;
            key.WriteString(DocValue(n), layout.cells[n].path);
            key.WriteRect(RectValue(n), cell.left - box.left, cell.top - box.top,
                          cell.right - box.left, cell.bottom - box.top);
        }
    }
    // Deleting the pair after the last written cell ends the list for the reader; higher numbers
    // left from a longer layout can no longer be reached.
    key.DeleteValue(DocValue(n));
    key.DeleteValue(RectValue(n));
    key.WriteRect(kRectValue, box.left, box.top, box.right, box.bottom);
}
