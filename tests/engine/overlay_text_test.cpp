/*
 * Tests COverlayText, which measures the height of wrapped title text for a given width and
 * renders it into a coverage buffer. The buffer holds one byte per pixel of the box, row by row,
 * and a nonzero byte marks ink. The tests cover line height, line breaks, alignment, cutting off
 * text that does not fit, and rendering on threads that have rendered other fonts before.
 */
#include "engine/event_settings.h"
#include "engine/overlay_text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Starts from the default title font, so only the height differs between cases.
LOGFONT TitleFont(LONG height) {
    LOGFONT font = CEventSettings::DefaultTitleFont();
    font.lfHeight = height;
    return font;
}

// First and last column holding any text, or -1.
std::pair<int, int> InkedColumns(const std::vector<BYTE>& coverage, int width) {
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        if (coverage[i] != 0) {
            // Coverage is stored row by row, width bytes per row, so the index modulo the width is
            // the column: with width 200, index 405 is column 5.
            const int column = static_cast<int>(i % width);
            first = first < 0 ? column : std::min(first, column);
            last = std::max(last, column);
        }
    }
    return {first, last};
}

TEST(OverlayText, PositiveHeightIsTheLineHeight) {
    COverlayText text(TitleFont(16));
    ASSERT_TRUE(text.IsValid());
    // A single line measures its line height; empty text measures 0, meaning no line at all.
    EXPECT_EQ(text.MeasureHeight("14.12.24 02:03:06", 320), 16);
    EXPECT_EQ(text.MeasureHeight("", 320), 0);
    // A negative height is the character height: the line is taller.
    EXPECT_GT(COverlayText(TitleFont(-16)).GetLineHeight(), 16);
}

TEST(OverlayText, LinesBreakAtBlanksAndAtLineEnds) {
    COverlayText text(TitleFont(16));
    const struct {
        const char* text;
        int width;
        int lines;
    } cases[] = {
        {"Front door", 320, 1},
        {"Front door\r\nCamera 1", 320, 2},
        {"Front door\n\nCamera 1", 320, 3},
        {"one two three four five six", 30, 6},
        {"Unbreakablewordwiderthanthebox", 20, 1},
        {"tabs\texpand\tto\tstops", 320, 1},
    };
    for (const auto& c : cases) {
        // Each line is 16 high. "\n\n" makes an empty middle line, so 3 lines. Width 30 breaks at
        // every blank, so 6 lines. A word wider than its box stays one line, and tabs break
        // nothing.
        EXPECT_EQ(text.MeasureHeight(c.text, c.width), c.lines * 16) << c.text;
    }
}

TEST(OverlayText, EachLineIsAlignedInTheBox) {
    COverlayText text(TitleFont(16));
    constexpr int kWidth = 200;
    auto [leftFirst, leftLast] =
        InkedColumns(text.Render("Door", kWidth, 16, kTitleAlignLeft), kWidth);
    auto [rightFirst, rightLast] =
        InkedColumns(text.Render("Door", kWidth, 16, kTitleAlignRight), kWidth);
    // Alignment 1 centres the text: the first and last inked columns add up to about the width.
    auto [centreFirst, centreLast] = InkedColumns(text.Render("Door", kWidth, 16, 1), kWidth);
    ASSERT_GE(leftFirst, 0);
    EXPECT_LT(leftFirst, 4);
    EXPECT_GT(rightLast, kWidth - 5);
    EXPECT_NEAR(centreFirst + centreLast, kWidth, 6);
    // Left and right text have the same inked width, so alignment moves the text without changing
    // it.
    EXPECT_EQ(leftLast - leftFirst, rightLast - rightFirst);
}

TEST(OverlayText, TextThatDoesNotFitIsCutOff) {
    COverlayText text(TitleFont(16));
    std::vector<BYTE> coverage = text.Render("one\ntwo\nthree", 50, 16, kTitleAlignLeft);
    // Three 16-high lines get 16 rows: the buffer is still exactly width times height, and it
    // still holds ink.
    EXPECT_EQ(coverage.size(), 50u * 16);
    EXPECT_TRUE(std::any_of(coverage.begin(), coverage.end(), [](BYTE b) { return b != 0; }));
}

// A thread keeps what it rendered of each font; what it renders next must not depend on that.
TEST(OverlayText, ATitleRendersAlikeWhateverTheThreadRenderedBefore) {
    const auto render = [](LONG height, const char* text) {
        return COverlayText(TitleFont(height)).Render(text, 320, 48, kTitleAlignLeft);
    };
    // Renders the same title on a new thread, which has rendered nothing before, and compares the
    // result.
    const auto renderOnFreshThread = [&](LONG height, const char* text) {
        std::vector<BYTE> coverage;
        std::thread([&] { coverage = render(height, text); }).join();
        return coverage;
    };
    const struct {
        LONG height;
        const char* text;
    } titles[] = {
        {16, "14.12.24 02:03:06 Front door"}, {24, "14.12.24 02:03:07 Front door"},
        {-16, "Ümlaut\tand tab 02:03:08"},    {16, "02:03:09 Garden"},
        {24, "14.12.24 02:03:06 Front door"},
    };
    // Heights 16, 24 and -16 alternate, so this thread has rendered other fonts before each title;
    // the last title repeats the first text at height 24.
    for (const auto& title : titles) {
        const std::vector<BYTE> coverage = render(title.height, title.text);
        ASSERT_TRUE(std::any_of(coverage.begin(), coverage.end(), [](BYTE b) { return b != 0; }));
        EXPECT_EQ(coverage, renderOnFreshThread(title.height, title.text)) << title.text;
    }
}

} // namespace
