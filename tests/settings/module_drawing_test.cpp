/*
 * Tests the pure geometry and colour rules behind the settings module's drawing, and the way
 * folder texts are stored. ConnectBlocks is checked through parameterised layouts of two blocks,
 * each case naming the expected line ends and arrow direction. Further tests fix the arrow head
 * points, the activity and inactivity indicator colour thresholds, the gameport reading colour and
 * marker position, and the slash handling of image folders and sub-folder templates.
 */
#include "settings/folder_text.h"
#include "settings/module_drawing.h"

#include <gtest/gtest.h>

namespace {

// One layout: blocks a and b as RECTs, and the expected start, end and arrow direction of the line
// joining them.
struct ConnectionCase {
    const char* name;
    RECT a;
    RECT b;
    POINT from;
    POINT to;
    ArrowDirection head;
};

// gtest prints a case by its name alone in failure messages, the same name used for the test.
void PrintTo(const ConnectionCase& c, std::ostream* out) {
    *out << c.name;
}

class BlockConnections : public testing::TestWithParam<ConnectionCase> {};

TEST_P(BlockConnections, RunBetweenTheEdgesTheLayoutCalls) {
    const ConnectionCase& c = GetParam();
    // Every field of the connection is compared separately so that a failure shows which
    // coordinate or direction differs.
    const BlockConnection line = ConnectBlocks(c.a, c.b);
    EXPECT_EQ(line.from.x, c.from.x);
    EXPECT_EQ(line.from.y, c.from.y);
    EXPECT_EQ(line.to.x, c.to.x);
    EXPECT_EQ(line.to.y, c.to.y);
    EXPECT_EQ(line.head, c.head);
}

// In SideBySide B spans y 10 to 30 and is shorter than A, so the line runs at y 20, from A's right
// edge at 50 to B's left edge at 100.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BlockConnections,
    testing::Values(
        // Side by side: from A's right edge to B's left edge at the shorter one's middle.
        ConnectionCase{"SideBySide",
                       {0, 0, 50, 40},
                       {100, 10, 150, 30},
                       {50, 20},
                       {100, 20},
                       ArrowDirection::kRight},
        ConnectionCase{"BToTheLeft",
                       {100, 0, 150, 40},
                       {0, 0, 50, 40},
                       {100, 20},
                       {50, 20},
                       ArrowDirection::kLeft},
        // Stacked: B below A, then above.
        ConnectionCase{
            "BBelow", {0, 0, 60, 20}, {30, 50, 90, 70}, {60, 20}, {60, 50}, ArrowDirection::kDown},
        ConnectionCase{
            "BAbove", {0, 50, 60, 70}, {30, 0, 90, 20}, {60, 50}, {60, 20}, ArrowDirection::kUp},
        // B horizontally inside A: the nearest like edges, right edges first on ties, at
        // the height of B, which is not taller.
        ConnectionCase{"InsideNearestRight",
                       {0, 0, 100, 20},
                       {40, 50, 98, 70},
                       {100, 60},
                       {98, 60},
                       ArrowDirection::kRight},
        ConnectionCase{"InsideNearestLeft",
                       {0, 0, 100, 20},
                       {2, 50, 60, 70},
                       {0, 60},
                       {2, 60},
                       ArrowDirection::kRight},
        ConnectionCase{"InsideTieTakesRight",
                       {0, 0, 100, 20},
                       {5, 50, 95, 70},
                       {100, 60},
                       {95, 60},
                       ArrowDirection::kRight},
        ConnectionCase{"InsideNearestTop",
                       {0, 0, 100, 40},
                       {30, 1, 70, 80},
                       {50, 0},
                       {50, 1},
                       ArrowDirection::kDown},
        // Equal sizes: B gives the middle.
        ConnectionCase{"EqualSizesTakeB",
                       {0, 0, 40, 40},
                       {100, 20, 140, 60},
                       {40, 40},
                       {100, 40},
                       ArrowDirection::kRight}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return info.param.name; });

TEST(ArrowHeads, PointAwayFromTheLineInEachDirection) {
    // The right head at (100,50) has its outline point 6 px back and 2 px below the tip at
    // (94,52), its second outline 2 px above at y 48.
    const auto right = ArrowHeadOutlines({100, 50}, ArrowDirection::kRight);
    EXPECT_EQ(right[0][1].x, 94);
    EXPECT_EQ(right[0][1].y, 52);
    EXPECT_EQ(right[1][2].y, 48);
    const auto left = ArrowHeadOutlines({100, 50}, ArrowDirection::kLeft);
    EXPECT_EQ(left[0][1].x, 106);
    const auto up = ArrowHeadOutlines({100, 50}, ArrowDirection::kUp);
    // Up and down heads are the same shapes turned: upward, a point lies 1 px left of the tip and
    // the head reaches 6 px below it to y 56.
    EXPECT_EQ(up[0][0].x, 99);
    EXPECT_EQ(up[0][1].y, 56);
    const auto down = ArrowHeadOutlines({100, 50}, ArrowDirection::kDown);
    EXPECT_EQ(down[1][2].y, 44);
}

struct IndicatorCase {
    // The level is compared with a trigger of 100 in every case.
    DWORD level;
    COLORREF activity;   // with the trigger 100
    COLORREF inactivity; // with the trigger 100
};

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(Indicators, ChangeColourAtTheirThresholds) {
    // Activity is green up to 80, yellow from 81 to 100 and red above; inactivity is red up to
    // 100, yellow from 101 to 120 and green from 121.
    const IndicatorCase cases[] = {
        {80, kGreen, kRed},   {81, kYellow, kRed},  {100, kYellow, kRed},
        {101, kRed, kYellow}, {120, kRed, kYellow}, {121, kRed, kGreen},
    };
    for (const IndicatorCase& c : cases) {
        EXPECT_EQ(ActivityIndicatorColor(c.level, 100), c.activity) << c.level;
        EXPECT_EQ(InactivityIndicatorColor(c.level, 100), c.inactivity) << c.level;
    }
}

TEST(GameportReading, IsGreenYellowOrRedWithItsMarkerInProportion) {
    // A reading below 50 is green, 50 to 55 are yellow and 60 is red.
    EXPECT_EQ(GameportReadingColor(49), kGreen);
    EXPECT_EQ(GameportReadingColor(50), kYellow);
    EXPECT_EQ(GameportReadingColor(55), kYellow);
    EXPECT_EQ(GameportReadingColor(60), kRed);
    // On a 210 px scale the marker spans 0 to 200 in proportion to the reading: 55 places it at
    // 110.
    EXPECT_EQ(GameportMarkerLeft(210, 55), 110);
    EXPECT_EQ(GameportMarkerLeft(210, 0), 0);
    EXPECT_EQ(GameportMarkerLeft(210, 100), 200);
}

TEST(FolderTexts, AreStoredWithTheirSlashesAsTheSheetStoresThem) {
    // A folder gains a trailing slash unless it has one already; an empty folder stays empty.
    EXPECT_EQ(NormaliseImageFolder("/data/cams"), "/data/cams/");
    EXPECT_EQ(NormaliseImageFolder("/data/cams/"), "/data/cams/");
    EXPECT_EQ(NormaliseImageFolder(""), "");
    // A sub-folder template loses its leading slashes and gains a trailing one; a lone slash
    // becomes empty.
    EXPECT_EQ(NormaliseSubFolderTemplate("//&CurrentTime%y%m%d&"), "&CurrentTime%y%m%d&/");
    EXPECT_EQ(NormaliseSubFolderTemplate("/"), "");
    EXPECT_EQ(NormaliseSubFolderTemplate("day/"), "day/");
}

} // namespace
