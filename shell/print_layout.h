#pragma once

#include <string>

// How the image list prints: images per page in lines and columns, the printed part of the
// sheet as percent positions within the printable area, and the keyword templates of the titles.
// Kept in the program key as "Prn_*" values.
struct PrintLayout {
    int lines = 1;
    int columns = 1;
    int images = 1;
    int top = 0;
    int left = 0;
    int bottom = 100;
    int right = 100;
    std::string pageTitle;
    std::string imageTitle;
};

constexpr int kMaxPrintGrid = 100;

// The layout with the list view's default titles; programTitle leads the page title.
PrintLayout DefaultPrintLayout(const std::string& programTitle);
// Lines, columns and images into 1 to 100; margins outside 0 to 100, or crossed, become the
// whole area.
void ClampPrintLayout(PrintLayout& layout);
// Takes the stored values that are present (titles only when not empty), then clamps.
void ReadPrintLayout(PrintLayout& layout);
// The nine values, in the order the print layout dialog writes them.
void WritePrintLayout(const PrintLayout& layout);

int PrintPageCount(int selected, int lines, int columns);

// One page's grid of pictures with a text line below each, fitted into an area of the printer
// while keeping the pictures' proportions as the printer's resolutions show them.
struct PrintCells {
    int cellWidth = 0;
    int cellHeight = 0;
    int offset = 0; // from the area's left edge, to centre the grid
};
PrintCells FitPrintCells(int areaWidth, int areaHeight, int lines, int columns, int lineHeight,
                         int pictureWidth, int pictureHeight, int dpiX, int dpiY);

// The print layout dialog's choice for a number of images: the lines and columns that give the
// widest cell in the area, of equal widths the one with fewer lines.
struct PrintGrid {
    int images = 1;
    int lines = 1;
    int columns = 1;
    int cellWidth = 0;
    int cellHeight = 0;
};
PrintGrid ChoosePrintGrid(int images, int width, int height, int aspectWidth, int aspectHeight,
                          int gap);

struct TrackRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TrackRect&) const = default;
};

// The margin rectangle within the usable sheet area, and back to percent.
TrackRect MarginsToRect(const TrackRect& area, const PrintLayout& layout);
void RectToMargins(const TrackRect& area, const TrackRect& rect, PrintLayout& layout);
// The usable sheet area: the sheet less a tenth of its width and height on each side.
TrackRect UsableSheetArea(const TrackRect& sheet);
// The sheet picture inside a control: the paper's aspect, centred.
TrackRect FitSheet(const TrackRect& control, int paperWidthMm, int paperHeightMm);

// The handles of a rectangle tracker.
enum TrackerHit {
    kHitNothing = -1,
    kHitTopLeft = 0,
    kHitTopRight,
    kHitBottomRight,
    kHitBottomLeft,
    kHitTop,
    kHitRight,
    kHitBottom,
    kHitLeft,
    kHitMiddle,
};
// Keeps a rectangle dragged by a handle inside the limits and at least of the minimum size.
void AdjustMarginRect(TrackRect& rect, int hit, const TrackRect& limits, int minWidth,
                      int minHeight);
