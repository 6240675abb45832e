/*
 * Holds the arithmetic behind printing the image list and its layout dialog. PrintLayout values
 * are read from and written to the program key, and ClampPrintLayout repairs whatever was read.
 * PrintPageCount and FitPrintCells size the printed pages, and ChoosePrintGrid picks a grid for a
 * number of images. The sheet-picture helpers convert between percent margins and a pixel
 * rectangle inside the usable area, and keep a dragged rectangle within it.
 */
#include "shell/print_layout.h"

#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <algorithm>

PrintLayout DefaultPrintLayout(const std::string& programTitle) {
    PrintLayout layout;
    layout.imageTitle = "&ImageTime%d.%m.%y at %H:%M&";
    layout.pageTitle = programTitle + ": &DocumentName& &CurrentTime%d.%m.%y at %H:%M&";
    return layout;
}

void ClampPrintLayout(PrintLayout& layout) {
    // For example, a stored 0 becomes 1 and a stored 250 becomes 100.
    for (int* value : {&layout.lines, &layout.columns, &layout.images}) {
        *value = std::clamp(*value, 1, kMaxPrintGrid);
    }
    const auto inRange = [](int percent) { return percent >= 0 && percent <= 100; };
    // Each pair is repaired on its own: top 60 with bottom 40 is crossed and becomes 0 and 100,
    // while left and right stay as read. Equal values also count as crossed, so the margin
    // rectangle is never empty.
    if (!inRange(layout.top) || !inRange(layout.bottom) || layout.top >= layout.bottom) {
        layout.top = 0;
        layout.bottom = 100;
    }
    if (!inRange(layout.left) || !inRange(layout.right) || layout.left >= layout.right) {
        layout.left = 0;
        layout.right = 100;
    }
}

void ReadPrintLayout(PrintLayout& layout) {
    const CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    const std::pair<const char*, int*> numbers[] = {
        {"Prn_Lines", &layout.lines},   {"Prn_Column", &layout.columns},
        {"Prn_Images", &layout.images}, {"Prn_Top", &layout.top},
        {"Prn_Left", &layout.left},     {"Prn_Bottom", &layout.bottom},
        {"Prn_Right", &layout.right}};
    for (const auto& [name, value] : numbers) {
        DWORD stored = 0;
        // A missing value leaves the field as passed in, so fields never stored keep the caller's
        // defaults. A stored number above the int range turns negative in the cast, and the clamp
        // then resets it.
        if (key.ReadDword(name, stored)) {
            *value = static_cast<int>(stored);
        }
    }
    for (const auto& [name, text] : {std::pair{"Prn_PageTitle", &layout.pageTitle},
                                     std::pair{"Prn_ImageTitle", &layout.imageTitle}}) {
        std::string stored = key.ReadString(name);
        // An empty stored title counts as absent, so an empty title written earlier reads back as
        // the caller's title.
        if (!stored.empty()) {
            *text = std::move(stored);
        }
    }
    // Clamping last means the result holds ClampPrintLayout's ranges whatever the key contains.
    ClampPrintLayout(layout);
}

void WritePrintLayout(const PrintLayout& layout) {
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    key.WriteDword("Prn_Lines", static_cast<DWORD>(layout.lines));
    key.WriteDword("Prn_Column", static_cast<DWORD>(layout.columns));
    key.WriteDword("Prn_Images", static_cast<DWORD>(layout.images));
    key.WriteDword("Prn_Top", static_cast<DWORD>(layout.top));
    key.WriteDword("Prn_Bottom", static_cast<DWORD>(layout.bottom));
    key.WriteDword("Prn_Left", static_cast<DWORD>(layout.left));
    key.WriteDword("Prn_Right", static_cast<DWORD>(layout.right));
    key.WriteString("Prn_PageTitle", layout.pageTitle);
    key.WriteString("Prn_ImageTitle", layout.imageTitle);
}

int PrintPageCount(int selected, int lines, int columns) {
    const int perPage = std::max(1, lines) * std::max(1, columns);
    // This is ceiling division. For 7 selected at 2 lines by 2 columns, 4 fit per page and (7 + 3)
    // / 4 = 2 pages. Grid counts below 1 are read as 1.
    return selected <= 0 ? 0 : (selected + perPage - 1) / perPage;
}

PrintCells FitPrintCells(int areaWidth, int areaHeight, int lines, int columns, int lineHeight,
                         int pictureWidth, int pictureHeight, int dpiX, int dpiY) {
    PrintCells cells;
    const double width = areaWidth;
    // Each line of the grid gives up lineHeight for its text, and only the rest is shared by the
    // pictures.
    const double height = areaHeight - static_cast<double>(lines) * lineHeight;
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || dpiX <= 0 ||
        dpiY <= 0) {
        return cells;
    }
    // grid is the whole grid's width over its height in picture pixels. The test compares it with
    // the area's physical proportion, width / dpiX against height / dpiY.
    const double grid = static_cast<double>(pictureWidth) * columns / (pictureHeight * lines);
    // Take an area of 1000 by 800, 2 lines of 50, 2 by 2 pictures of 400 by 300, and 300 dpi both
    // ways. Then height is 700 and grid is 1.33. Since 1.33 * 700 * 300 = 280000 is below 300000,
    // height binds, giving cells of 466 by 350 and an offset of (1000 - 932) / 2 = 34.
    if (grid * height * dpiX > width * dpiY) {
        cells.cellWidth = static_cast<int>(width / columns);
        cells.cellHeight = static_cast<int>(width * dpiY / (grid * lines * dpiX));
    } else {
        cells.cellHeight = static_cast<int>(height / lines);
        cells.cellWidth = static_cast<int>(grid * height * dpiX / (columns * dpiY));
    }
    cells.offset = (areaWidth - columns * cells.cellWidth) / 2;
    return cells;
}

PrintGrid ChoosePrintGrid(int images, int width, int height, int aspectWidth, int aspectHeight,
                          int gap) {
    PrintGrid choice;
    choice.images = std::clamp(images, 1, kMaxPrintGrid);
    const int n = choice.images;
    const float aspect = static_cast<float>(std::max(1, aspectWidth)) /
                         static_cast<float>(std::max(1, aspectHeight));
    int best = 0;
    // Each line count from 1 to n is tried, with just enough columns for n images. Take 3 images
    // in 600 by 400 with aspect 4:3 and gap 20: one line gives cells 200 wide, two lines of two
    // give 240, and three lines give 151. So 2 by 2 wins.
    for (int lines = 1; lines <= n; ++lines) {
        const int columns = (n + lines - 1) / lines;
        const float grid = columns * aspect / lines;
        // Each line takes one gap from the height, and max keeps usable at least 1 so the
        // divisions below never see zero.
        const int usable = std::max(1, height - lines * gap);
        int cellWidth = 0;
        int cellHeight = 0;
        if (static_cast<float>(width) / static_cast<float>(usable) < grid) {
            cellHeight = static_cast<int>(static_cast<float>(width) / grid / lines);
            cellWidth = width / columns;
        } else {
            cellWidth = static_cast<int>(static_cast<float>(usable) * grid / columns);
            cellHeight = usable / lines;
        }
        // Strictly greater, so among equal widths the first one, with fewer lines, stays.
        if (cellWidth > best) {
            best = cellWidth;
            choice.lines = lines;
            choice.columns = columns;
            choice.cellWidth = cellWidth;
            choice.cellHeight = cellHeight;
        }
    }
    return choice;
}

TrackRect MarginsToRect(const TrackRect& area, const PrintLayout& layout) {
    // Each edge is a percent of the area's size, truncated: area left 100 and width 400 with left
    // 25 gives 200.
    return {area.left + area.Width() * layout.left / 100,
            area.top + area.Height() * layout.top / 100,
            area.left + area.Width() * layout.right / 100,
            area.top + area.Height() * layout.bottom / 100};
}

void RectToMargins(const TrackRect& area, const TrackRect& rect, PrintLayout& layout) {
    // max(1, ...) keeps an empty area from dividing by zero. The integer division truncates, so a
    // round trip through MarginsToRect can lose part of a percent.
    const int width = std::max(1, area.Width());
    const int height = std::max(1, area.Height());
    layout.top = (rect.top - area.top) * 100 / height;
    layout.bottom = (rect.bottom - area.top) * 100 / height;
    layout.left = (rect.left - area.left) * 100 / width;
    layout.right = (rect.right - area.left) * 100 / width;
}

TrackRect UsableSheetArea(const TrackRect& sheet) {
    // A sheet 200 wide and 300 high loses 20 on the left and right and 30 at the top and bottom.
    const int dx = sheet.Width() / 10;
    const int dy = sheet.Height() / 10;
    return {sheet.left + dx, sheet.top + dy, sheet.right - dx, sheet.bottom - dy};
}

TrackRect FitSheet(const TrackRect& control, int paperWidthMm, int paperHeightMm) {
    TrackRect sheet = control;
    if (paperWidthMm <= 0 || paperHeightMm <= 0 || control.Height() <= 0) {
        return sheet;
    }
    const float aspect = static_cast<float>(paperWidthMm) / static_cast<float>(paperHeightMm);
    // A control wider than the paper's proportion gets a narrower sheet, centred sideways. A
    // control of 300 by 200 with 210 by 297 mm paper gives a sheet 141 wide, starting 79 in from
    // the left.
    if (static_cast<float>(control.Width()) / static_cast<float>(control.Height()) >= aspect) {
        const int width = static_cast<int>(static_cast<float>(control.Height()) * aspect);
        sheet.left = control.left + (control.Width() - width) / 2;
        sheet.right = sheet.left + width;
    } else {
        const int height = static_cast<int>(static_cast<float>(control.Width()) / aspect);
        sheet.top = control.top + (control.Height() - height) / 2;
        sheet.bottom = sheet.top + height;
    }
    return sheet;
}

void AdjustMarginRect(TrackRect& rect, int hit, const TrackRect& limits, int minWidth,
                      int minHeight) {
    const auto is = [hit](std::initializer_list<int> hits) {
        return std::find(hits.begin(), hits.end(), hit) != hits.end();
    };
    // Moving keeps the size: each edge past its limit shifts the whole rectangle back by the
    // overshoot.
    if (hit == kHitMiddle) {
        if (rect.top < limits.top) {
            rect.bottom += limits.top - rect.top;
            rect.top = limits.top;
        }
        if (rect.right > limits.right) {
            rect.left -= rect.right - limits.right;
            rect.right = limits.right;
        }
        if (rect.bottom > limits.bottom) {
            rect.top -= rect.bottom - limits.bottom;
            rect.bottom = limits.bottom;
        }
        if (rect.left < limits.left) {
            rect.right += limits.left - rect.left;
            rect.left = limits.left;
        }
        return;
    }
    // A handle moves only its own edges. Each moved edge is first pulled inside the limits, then
    // pushed back out from the opposite edge if the rectangle became smaller than the minimum.
    if (is({kHitTopLeft, kHitTopRight, kHitTop})) {
        rect.top = std::max(rect.top, limits.top);
        if (rect.Height() < minHeight) {
            rect.top = rect.bottom - minHeight;
        }
    }
    if (is({kHitTopRight, kHitBottomRight, kHitRight})) {
        rect.right = std::min(rect.right, limits.right);
        if (rect.Width() < minWidth) {
            rect.right = rect.left + minWidth;
        }
    }
    if (is({kHitBottomRight, kHitBottomLeft, kHitBottom})) {
        rect.bottom = std::min(rect.bottom, limits.bottom);
        if (rect.Height() < minHeight) {
            rect.bottom = rect.top + minHeight;
        }
    }
    if (is({kHitTopLeft, kHitBottomLeft, kHitLeft})) {
        rect.left = std::max(rect.left, limits.left);
        if (rect.Width() < minWidth) {
            rect.left = rect.right - minWidth;
        }
    }
}
