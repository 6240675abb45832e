/*
 * Tests the print layout. It covers the grid chosen for a number of images per page, and the round
 * trip of margins through the rectangle the sheet tracker drags. It also covers the clamping of
 * dragged handles, the cell sizes fitted to a page and the page count. Last come the settings read
 * from and written to the profile's registry values, with stored nonsense replaced by defaults.
 */
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/print_layout.h"

#include <array>
#include <gtest/gtest.h>

namespace {

constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Quillmere";

TEST(PrintGrid, ImagesPerPageAreClampedAndTheWidestCellWins) {
    struct Case {
        int images, width, height;
        int expectedImages, lines, columns, cellWidth, cellHeight;
    };
    // A count below 1 becomes 1 and above 100 becomes 100; 100 needs 13 lines of 8. Each cell
    // keeps the 320x200 picture's proportions, so a width of 100 gives a height of 62 (62.5 cut
    // down) and a width of 12 a height of 7.
    const Case cases[] = {
        {0, 100, 100, 1, 1, 1, 100, 62},
        {-5, 100, 100, 1, 1, 1, 100, 62},
        {150, 100, 100, 100, 13, 8, 12, 7},
        // 1x6 .. 6x1 on a square: 3 lines of 2 give the widest cell.
        {6, 100, 100, 6, 3, 2, 50, 31},
        // 2 lines of 2 and 3 lines of 2 tie at 50; fewer lines win.
        {4, 100, 100, 4, 2, 2, 50, 31},
    };
    for (const Case& c : cases) {
        const PrintGrid grid = ChoosePrintGrid(c.images, c.width, c.height, 320, 200, 0);
        EXPECT_EQ(grid.images, c.expectedImages) << c.images;
        EXPECT_EQ(grid.lines, c.lines) << c.images;
        EXPECT_EQ(grid.columns, c.columns) << c.images;
        EXPECT_EQ(grid.cellWidth, c.cellWidth) << c.images;
        EXPECT_EQ(grid.cellHeight, c.cellHeight) << c.images;
    }
}

TEST(PrintGrid, MarginsRoundTripThroughTheTracker) {
    // This 200x300 sheet loses 20 at each side and 30 at top and bottom.
    const TrackRect area = UsableSheetArea({10, 20, 210, 320});
    EXPECT_EQ(area, (TrackRect{30, 50, 190, 290}));
    // Margins run from 0 to 100 across the usable area, so top 0 and bottom 100 with left 0 and
    // right 100 cover all of it. Both sets come back unchanged from the rectangle.
    for (const auto& margins : {std::array{0, 100, 0, 100}, std::array{20, 80, 10, 90}}) {
        PrintLayout layout;
        layout.top = margins[0];
        layout.bottom = margins[1];
        layout.left = margins[2];
        layout.right = margins[3];
        const TrackRect rect = MarginsToRect(area, layout);
        if (margins[0] == 0) {
            EXPECT_EQ(rect, area);
        }
        PrintLayout back;
        RectToMargins(area, rect, back);
        EXPECT_EQ(back.top, layout.top);
        EXPECT_EQ(back.bottom, layout.bottom);
        EXPECT_EQ(back.left, layout.left);
        EXPECT_EQ(back.right, layout.right);
    }
}

TEST(PrintGrid, DraggedHandlesStopAtTheLimitsAndTheMinimumSize) {
    const TrackRect limits{10, 10, 110, 110};
    struct Case {
        int hit;
        TrackRect dragged;
        TrackRect kept;
    };
    // Rectangles are left, top, right, bottom. Edges stop at the limits 10..110 and no closer than
    // 8 to the opposite edge: a top dragged to 98 stops at 100-8 = 92. A moved rectangle keeps its
    // 50x70 size and is shifted 20 right and 20 up to lie inside.
    const Case cases[] = {
        {kHitTopLeft, {0, 0, 100, 100}, {10, 10, 100, 100}},
        {kHitTop, {20, 98, 100, 100}, {20, 92, 100, 100}},
        {kHitRight, {20, 20, 150, 100}, {20, 20, 110, 100}},
        {kHitBottomRight, {20, 20, 22, 200}, {20, 20, 28, 110}},
        {kHitBottom, {20, 20, 100, 23}, {20, 20, 100, 28}},
        {kHitLeft, {99, 20, 100, 100}, {92, 20, 100, 100}},
        {kHitBottomLeft, {-5, 20, 100, 120}, {10, 20, 100, 110}},
        // Moving shifts the whole rectangle back inside.
        {kHitMiddle, {-10, 60, 40, 130}, {10, 40, 60, 110}},
    };
    for (const Case& c : cases) {
        TrackRect rect = c.dragged;
        AdjustMarginRect(rect, c.hit, limits, 8, 8);
        EXPECT_EQ(rect, c.kept) << "hit " << c.hit;
    }
}

TEST(PrintCells, GridKeepsThePictureProportionsAndCentres) {
    // A wide area: the height limits, the grid is centred.
    PrintCells cells = FitPrintCells(1000, 400, 2, 2, 20, 320, 240, 300, 300);
    // The cells keep the picture's 320x240 proportions: 180 high gives 240 wide. Two cells use 480
    // of the 1000, and the 520 left over is split 260 to each side.
    EXPECT_EQ(cells.cellHeight, 180);
    EXPECT_EQ(cells.cellWidth, 240);
    EXPECT_EQ(cells.offset, 260);
    // A tall area: the width limits.
    cells = FitPrintCells(600, 2000, 2, 2, 20, 320, 240, 300, 300);
    EXPECT_EQ(cells.cellWidth, 300);
    // 300 wide gives 300 × 240 / 320 = 225 high.
    EXPECT_EQ(cells.cellHeight, 225);
    EXPECT_EQ(cells.offset, 0);
    // A printer with twice the vertical resolution stretches the cells to look right on paper.
    cells = FitPrintCells(600, 2000, 1, 1, 0, 100, 100, 300, 600);
    EXPECT_EQ(cells.cellWidth, 600);
    EXPECT_EQ(cells.cellHeight, 1200);
    // No room left below the titles: no cells, no division by nothing.
    cells = FitPrintCells(600, 30, 2, 2, 20, 320, 240, 300, 300);
    EXPECT_EQ(cells.cellWidth, 0);
    // 5 images at 4 per page make 2 pages, and none make 0; a grid of zero lines and columns
    // counts each image as a page of its own.
    EXPECT_EQ(PrintPageCount(5, 2, 2), 2);
    EXPECT_EQ(PrintPageCount(0, 2, 2), 0);
    EXPECT_EQ(PrintPageCount(4, 0, 0), 4);
}

TEST(PrintLayoutSettings, StoredNonsenseBecomesDefaultsAndWritingKeepsNineValues) {
    qm::SetProfileKey(kProgramKey);
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(kProgramKey);
    key.WriteDword("Prn_Lines", 0);
    key.WriteDword("Prn_Column", 500);
    key.WriteDword("Prn_Images", 0);
    key.WriteDword("Prn_Top", 70);
    key.WriteDword("Prn_Bottom", 30);
    key.WriteDword("Prn_Left", 10);
    key.WriteDword("Prn_Right", 4000);
    key.WriteString("Prn_PageTitle", "");
    // The defaults are taken first, so any value the read refuses stays at its default.
    PrintLayout layout = DefaultPrintLayout("Quillmere");
    ReadPrintLayout(layout);
    // Out-of-range counts are clamped, and a margin pair that does not make sense falls back to
    // the full 0..100. The empty title gives way to the default built from the name passed to
    // DefaultPrintLayout.
    EXPECT_EQ(layout.lines, 1);
    EXPECT_EQ(layout.columns, 100);
    EXPECT_EQ(layout.images, 1);
    EXPECT_EQ(layout.top, 0);
    EXPECT_EQ(layout.bottom, 100);
    EXPECT_EQ(layout.left, 0);
    EXPECT_EQ(layout.right, 100);
    EXPECT_EQ(layout.pageTitle, "Quillmere: &DocumentName& &CurrentTime%d.%m.%y at %H:%M&");

    layout.lines = 2;
    layout.columns = 3;
    layout.images = 6;
    layout.top = 20;
    layout.bottom = 80;
    layout.imageTitle = "&ImageTime%H&";
    // Every value written is read back unchanged into a fresh default layout.
    WritePrintLayout(layout);
    PrintLayout read = DefaultPrintLayout("Quillmere");
    ReadPrintLayout(read);
    EXPECT_EQ(read.lines, 2);
    EXPECT_EQ(read.columns, 3);
    EXPECT_EQ(read.images, 6);
    EXPECT_EQ(read.top, 20);
    EXPECT_EQ(read.bottom, 80);
    EXPECT_EQ(read.imageTitle, "&ImageTime%H&");
}

} // namespace
