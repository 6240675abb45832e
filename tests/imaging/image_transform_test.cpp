/*
 * Tests CImage's rotation, depth conversion and blending of one image into another, reading pixels
 * back through GetPixelRGB and GetPixelIndex. Images are made with Create and filled pixel by
 * pixel, and each test checks sizes, chosen pixels and failure on inputs that can't be handled,
 * such as an empty image or an unsupported depth. Pixel rows count from the bottom, so y = height
 * − 1 is the top row, which the blend tests rely on.
 */
#include "imaging/image.h"

#include <gtest/gtest.h>
#include <numbers>
#include <tuple>

namespace {

using Rgb = std::tuple<int, int, int>;

// Fails the test with the coordinates when the pixel can't be read, and then returns black.
Rgb PixelOf(const CImage& image, int x, int y) {
    BYTE r = 0, g = 0, b = 0;
    EXPECT_TRUE(image.GetPixelRGB(x, y, r, g, b)) << x << "," << y;
    return {r, g, b};
}

void Fill(CImage& image, BYTE red, BYTE green, BYTE blue) {
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            image.SetPixelRGB(x, y, red, green, blue);
        }
    }
}

TEST(ImageRotate, ZeroKeepsTheImageAndAQuarterTurnSwapsItsSides) {
    CImage image;
    ASSERT_TRUE(image.Create(30, 20, 24, kColorTypeByDepth));
    image.SetPixelRGB(3, 2, 200, 100, 50);
    ASSERT_TRUE(image.Rotate(0.0f, RGB(0, 0, 0)));
    EXPECT_EQ(image.GetWidth(), 30);
    EXPECT_EQ(image.GetHeight(), 20);
    EXPECT_EQ(PixelOf(image, 3, 2), Rgb(200, 100, 50));

    // A quarter turn swaps the sides: 30×20 becomes 20×30, and the buffer is one row of 20 × 3 =
    // 60 bytes, already a multiple of four, times 30 rows.
    ASSERT_TRUE(image.Rotate(std::numbers::pi_v<float> / 2, RGB(0, 0, 0)));
    EXPECT_EQ(image.GetWidth(), 20);
    EXPECT_EQ(image.GetHeight(), 30);
    EXPECT_EQ(image.GetImageSize(), static_cast<DWORD>(image.GetEffWidth() * 30));
}

TEST(ImageRotate, UncoveredPixelsTakeTheBackground) {
    CImage colour;
    ASSERT_TRUE(colour.Create(40, 40, 24, kColorTypeByDepth));
    Fill(colour, 10, 20, 30);
    // At 45° the bounding box of the turned 40×40 square is wider than 40, so its corner pixel
    // lies outside the turned picture and gets the background, while the centre keeps the fill.
    ASSERT_TRUE(colour.Rotate(std::numbers::pi_v<float> / 4, RGB(255, 0, 255)));
    EXPECT_GT(colour.GetWidth(), 40);
    EXPECT_EQ(PixelOf(colour, 0, 0), Rgb(255, 0, 255));
    EXPECT_EQ(PixelOf(colour, colour.GetWidth() / 2, colour.GetHeight() / 2), Rgb(10, 20, 30));

    CImage indexed;
    ASSERT_TRUE(indexed.Create(40, 40, 8, kColorTypeByDepth));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            indexed.SetPixelIndex(x, y, 3);
        }
    }
    // In an 8-bit image the background colour is matched to a palette entry and written as that
    // index.
    ASSERT_TRUE(indexed.Rotate(std::numbers::pi_v<float> / 4, RGB(0, 0, 255))); // VGA entry 12
    EXPECT_EQ(indexed.GetPixelIndex(0, 0), 12);
    EXPECT_EQ(indexed.GetPixelIndex(indexed.GetWidth() / 2, indexed.GetHeight() / 2), 3);
}

TEST(ImageRotate, TurnThatLeavesNoPixelFails) {
    CImage image;
    ASSERT_TRUE(image.Create(1, 1, 24, kColorTypeByDepth));
    // A 1×1 image turned 45° would leave no pixel; Rotate fails and leaves the image as it was,
    // still valid and 1 wide.
    EXPECT_FALSE(image.Rotate(std::numbers::pi_v<float> / 4, 0));
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 1);
    EXPECT_FALSE(CImage().Rotate(1.0f, 0));
}

TEST(ImageConvertDepth, ColoursSurviveAsCloseAsTheNewDepthAllows) {
    struct Case {
        int depth;
        Rgb light;
    };
    // The 16-bit case drops the low three bits of red and blue: 250 becomes 248 and 230 becomes
    // 224, while 240 has them clear already.
    for (Case c : {Case{32, {250, 240, 230}}, Case{24, {250, 240, 230}}, Case{16, {248, 240, 224}},
                   Case{8, {238, 238, 238}} /* top of the grey ramp */, Case{4, {255, 255, 255}},
                   Case{1, {255, 255, 255}}}) {
        SCOPED_TRACE(c.depth);
        CImage image;
        ASSERT_TRUE(image.Create(5, 3, 24, kColorTypeByDepth));
        Fill(image, 250, 240, 230);
        // The black pixel must stay black at every depth, while the light fill shows how far each
        // depth rounds.
        image.SetPixelRGB(4, 2, 0, 0, 0);
        ASSERT_TRUE(image.ConvertDepth(c.depth));
        EXPECT_EQ(image.GetDepth(), c.depth);
        EXPECT_EQ(image.GetColorType(), kColorTypeColor);
        EXPECT_EQ(image.GetPalette(), nullptr);
        EXPECT_EQ(PixelOf(image, 0, 0), c.light);
        EXPECT_EQ(PixelOf(image, 4, 2), Rgb(0, 0, 0));
    }
}

TEST(ImageConvertDepth, PaletteImageBecomesTrueColour) {
    CImage image;
    ASSERT_TRUE(image.Create(3, 1, 8, kColorTypeByDepth));
    const BYTE triples[] = {1, 2, 3, 40, 50, 60};
    // Two palette entries, (1,2,3) and (40,50,60); pixels never set keep index 0 and come out as
    // the first entry.
    image.SetPaletteFromTriples(2, triples);
    image.SetPixelIndex(2, 0, 1);
    ASSERT_TRUE(image.ConvertDepth(24));
    EXPECT_EQ(PixelOf(image, 2, 0), Rgb(40, 50, 60));
    EXPECT_EQ(PixelOf(image, 0, 0), Rgb(1, 2, 3));
    // ConvertDepth refuses depth 12, and an empty image has nothing to convert.
    EXPECT_FALSE(image.ConvertDepth(12));
    EXPECT_FALSE(CImage().ConvertDepth(24));
}

class ImageBlend : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_target.Create(6, 4, 24, kColorTypeByDepth));
        Fill(m_target, 100, 100, 100);
    }
    CImage m_target;
};

TEST_F(ImageBlend, PlainImageCoversTheTargetFromItsTopLeavingTheTransparentColour) {
    CImage logo;
    ASSERT_TRUE(logo.Create(2, 4, 24, kColorTypeByDepth));
    Fill(logo, 255, 0, 0);
    logo.SetPixelRGB(1, 3, 0, 255, 0); // the logo's top right
    logo.SetTransparentColor(RGB(0, 255, 0));
    // The 2×4 logo is as high as the target, so at offset 0,0 it covers columns 0 and 1 of every
    // row; its green pixel at (1,3) is skipped, and column 2 is never touched.
    ASSERT_TRUE(logo.BlendInto(m_target, 0, 0));
    EXPECT_EQ(PixelOf(m_target, 0, 3), Rgb(255, 0, 0));
    EXPECT_EQ(PixelOf(m_target, 0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(PixelOf(m_target, 1, 3), Rgb(100, 100, 100));
    EXPECT_EQ(PixelOf(m_target, 2, 3), Rgb(100, 100, 100));
}

TEST_F(ImageBlend, OffsetCountsFromTheTargetsTopLeftAndDropsWhatFallsOutside) {
    CImage logo;
    ASSERT_TRUE(logo.Create(2, 2, 24, kColorTypeByDepth));
    Fill(logo, 0, 0, 255);
    // The 2×2 logo at x 5 would reach x 6, past the 6-wide target, so that column is dropped; one
    // row down from the top means pixel rows 2 and 1, counted from the bottom.
    ASSERT_TRUE(logo.BlendInto(m_target, 5, 1));
    EXPECT_EQ(PixelOf(m_target, 5, 2), Rgb(0, 0, 255)); // rows 1 and 2 from the top
    EXPECT_EQ(PixelOf(m_target, 5, 1), Rgb(0, 0, 255));
    EXPECT_EQ(PixelOf(m_target, 5, 0), Rgb(100, 100, 100));
    EXPECT_EQ(PixelOf(m_target, 4, 2), Rgb(100, 100, 100));
}

TEST_F(ImageBlend, AlphaZeroKeepsTheTargetAndFullAlphaCopiesTheImage) {
    CImage logo;
    ASSERT_TRUE(logo.Create(3, 1, 32, kColorTypeColor | kColorTypeAlpha));
    logo.SetPixelRGBA(0, 0, 200, 0, 50, 0);
    logo.SetPixelRGBA(1, 0, 200, 0, 50, 255);
    logo.SetPixelRGBA(2, 0, 200, 0, 50, 128);
    // An offset of 3 rows from the top of the 4-high target puts the one-row logo on pixel row 0.
    ASSERT_TRUE(logo.BlendInto(m_target, 0, 3));
    EXPECT_EQ(PixelOf(m_target, 0, 0), Rgb(100, 100, 100));
    // Alpha 255 copies the logo; for pixel 2, alpha 128 gives red (12700 + 25600) / 255 = 150,
    // green 12700 / 255 = 49 and blue (12700 + 6400) / 255 = 74 in integer division.
    EXPECT_EQ(PixelOf(m_target, 1, 0), Rgb(200, 0, 50));
    // (target × (255 − alpha) + image × alpha) / 255
    EXPECT_EQ(PixelOf(m_target, 2, 0),
              Rgb((100 * 127 + 200 * 128) / 255, 100 * 127 / 255, (100 * 127 + 50 * 128) / 255));
}

} // namespace
