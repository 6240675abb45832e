/*
 * Checks how CImage paints onto a wxWidgets device context and that ScaledPicture draws the same
 * pixels as Stretch. Canvas is a white 24-bit memory bitmap: drawing goes through Dc(), and At
 * reads pixels back. CImage rows count from the bottom, so canvas row y is compared with image row
 * height−1−y. The tests cover stretch defaults of −1, nearest-pixel repetition, the bottom-left
 * source origin, transparent colour, palettes, alpha, bitmap conversion, empty images, and the
 * cache ScaledPicture keeps between Scale and Forget.
 */
#include "imaging/gui/scaled_picture.h"
#include "imaging/image.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

using Rgb = std::tuple<int, int, int>;

// A white bitmap to draw on, read back pixel by pixel once the drawing is done.
class Canvas {
public:
    Canvas(int width, int height) : m_bitmap(width, height, 24) {
        m_dc.SelectObject(m_bitmap);
        m_dc.SetBackground(*wxWHITE_BRUSH);
        m_dc.Clear();
    }
    wxDC* Dc() { return &m_dc; }
    // The first call takes the bitmap out of the DC and converts it once. After that the DC no
    // longer paints onto the bitmap and later reads come from the stored image, so all drawing
    // must come before the first At.
    Rgb At(int x, int y) {
        if (!m_read.IsOk()) {
            m_dc.SelectObject(wxNullBitmap);
            m_read = m_bitmap.ConvertToImage();
        }
        return {m_read.GetRed(x, y), m_read.GetGreen(x, y), m_read.GetBlue(x, y)};
    }

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
    wxImage m_read;
};

// The colour every canvas is cleared to, so any pixel still equal to it was not drawn.
const Rgb kWhite{255, 255, 255};

// Width × height, pixel (x, y) coloured from its position.
std::unique_ptr<CImage> CodedImage(int width, int height) {
    // Red is 40x+10, green 50y+5 and blue 77, so pixel (1,2) is (50,105,77). Red stays distinct up
    // to six columns, since x = 6 wraps past 255.
    auto image = std::make_unique<CImage>();
    image->Create(width, height, 24, kColorTypeByDepth);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->SetPixelRGB(x, y, static_cast<BYTE>(40 * x + 10), static_cast<BYTE>(50 * y + 5),
                               77);
        }
    }
    return image;
}

// Fills the whole image with one colour, for tests where only a changed pixel should stand out.
std::unique_ptr<CImage> SolidImage(int width, int height, BYTE red, BYTE green, BYTE blue) {
    auto image = std::make_unique<CImage>();
    image->Create(width, height, 24, kColorTypeByDepth);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->SetPixelRGB(x, y, red, green, blue);
        }
    }
    return image;
}

// Reads one pixel of an image as an Rgb tuple, so it can be compared directly with Canvas::At.
Rgb ImagePixel(const CImage& image, int x, int y) {
    BYTE r, g, b;
    image.GetPixelRGB(x, y, r, g, b);
    return {r, g, b};
}

TEST(ImageDraw, StretchWithDefaultSizesDrawsTheWholeImageAtItsSize) {
    auto image = CodedImage(4, 3);
    Canvas canvas(12, 12);
    // A size of −1 for both the target and the source means the whole image drawn at its own size,
    // here 4×3 with its top-left corner at (2,5).
    ASSERT_TRUE(image->Stretch(canvas.Dc(), 2, 5, -1, -1, 0, 0, -1, -1, SRCCOPY));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Image row 0 is the bottom one, so it lands on canvas row 5+2 = 7.
            EXPECT_EQ(canvas.At(2 + x, 5 + 2 - y), ImagePixel(*image, x, y)) << x << "," << y;
        }
    }
    // These are the pixels just left of the picture (1), just right of it (2+4 = 6) and just below
    // it (5+3 = 8), and they must stay white.
    EXPECT_EQ(canvas.At(1, 5), kWhite);
    EXPECT_EQ(canvas.At(6, 5), kWhite);
    EXPECT_EQ(canvas.At(2, 8), kWhite);
}

TEST(ImageDraw, StretchRepeatsNearestPixels) {
    auto image = CodedImage(2, 3);
    Canvas canvas(10, 10);
    // The 2×3 image is stretched to 4×6, so each source pixel covers a 2×2 block.
    ASSERT_TRUE(image->Stretch(canvas.Dc(), 0, 0, 4, 6, 0, 0, -1, -1, SRCCOPY));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Canvas (x,y) comes from source column x/2 and bottom-up row 2−y/2, so canvas (3,5)
            // takes source (1,0).
            EXPECT_EQ(canvas.At(x, y), ImagePixel(*image, x / 2, 2 - y / 2)) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.At(4, 0), kWhite);
}

TEST(ImageDraw, DrawTakesTheSourceOriginFromTheBottomLeft) {
    auto image = CodedImage(4, 4);
    Canvas canvas(8, 8);
    ASSERT_TRUE(image->Draw(canvas.Dc(), 0, 0, 2, 2, 1, 2));
    // The 2 × 2 part whose lower left is column 1, row 2 (from the bottom).
    EXPECT_EQ(canvas.At(0, 0), ImagePixel(*image, 1, 3));
    EXPECT_EQ(canvas.At(1, 1), ImagePixel(*image, 2, 2));
    // Only the 2×2 area is drawn: the canvas right of it and below it stays white.
    EXPECT_EQ(canvas.At(2, 0), kWhite);
    EXPECT_EQ(canvas.At(0, 2), kWhite);
}

TEST(ImageDraw, TransparentColourLetsTheTargetShowThrough) {
    CImage image;
    ASSERT_TRUE(image.Create(3, 1, 24, kColorTypeByDepth));
    image.SetPixelRGB(0, 0, 200, 0, 0);
    image.SetPixelRGB(1, 0, 0, 255, 0);
    image.SetPixelRGB(2, 0, 0, 0, 200);
    // The middle pixel matches the transparent colour exactly, so it is skipped and the white
    // canvas shows through.
    image.SetTransparentColor(RGB(0, 255, 0));
    Canvas canvas(6, 2);
    ASSERT_TRUE(image.Draw(canvas.Dc(), 0, 0));
    // The 3-pixel row is stretched to 6, so canvas x 2 and 3 both come from the transparent middle
    // pixel and x 4 and 5 from the blue one.
    ASSERT_TRUE(image.Stretch(canvas.Dc(), 0, 1, 6, 1, 0, 0, -1, -1, SRCCOPY));
    EXPECT_EQ(canvas.At(0, 0), Rgb(200, 0, 0));
    EXPECT_EQ(canvas.At(1, 0), kWhite);
    EXPECT_EQ(canvas.At(2, 0), Rgb(0, 0, 200));
    EXPECT_EQ(canvas.At(2, 1), kWhite);
    EXPECT_EQ(canvas.At(3, 1), kWhite);
    EXPECT_EQ(canvas.At(5, 1), Rgb(0, 0, 200));
}

TEST(ImageDraw, PaletteImagesDrawTheColoursOfTheirIndexes) {
    CImage withPalette;
    ASSERT_TRUE(withPalette.Create(2, 1, 4, kColorTypeByDepth));
    const BYTE triples[] = {0, 0, 0, 12, 34, 56};
    // Two palette entries are given as RGB triples, and pixel 1 uses entry 1.
    withPalette.SetPaletteFromTriples(2, triples);
    withPalette.SetPixelIndex(1, 0, 1);
    CImage withTable;
    ASSERT_TRUE(withTable.Create(2, 1, 8, kColorTypeByDepth));
    // An 8-bit image with no palette set draws its indexes through a default table in which 12 is
    // blue and 0 is black.
    withTable.SetPixelIndex(0, 0, 12); // VGA blue
    CImage mono;
    ASSERT_TRUE(mono.Create(9, 1, 1, kColorTypeByDepth));
    // At 9 pixels wide the set pixel lies in the second byte of the 1-bit row. The default
    // two-colour table is expected to draw index 0 black and index 1 white.
    mono.SetPixelIndex(8, 0, 1);

    Canvas canvas(10, 3);
    ASSERT_TRUE(withPalette.Draw(canvas.Dc(), 0, 0));
    ASSERT_TRUE(withTable.Draw(canvas.Dc(), 0, 1));
    ASSERT_TRUE(mono.Draw(canvas.Dc(), 0, 2));
    EXPECT_EQ(canvas.At(0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(canvas.At(1, 0), Rgb(12, 34, 56));
    EXPECT_EQ(canvas.At(0, 1), Rgb(0, 0, 255));
    EXPECT_EQ(canvas.At(1, 1), Rgb(0, 0, 0));
    EXPECT_EQ(canvas.At(7, 2), Rgb(0, 0, 0));
    EXPECT_EQ(canvas.At(8, 2), kWhite);
}

TEST(ImageDraw, DrawAlphaBlendsEachPixelByItsAlpha) {
    CImage logo;
    ASSERT_TRUE(logo.Create(4, 2, 32, kColorTypeColor | kColorTypeAlpha));
    // Alpha 0 must leave white, 255 must give full red, and 128 must blend the two.
    logo.SetPixelRGBA(0, 1, 200, 0, 0, 0);
    logo.SetPixelRGBA(1, 1, 200, 0, 0, 255);
    logo.SetPixelRGBA(2, 1, 200, 0, 0, 128);
    logo.SetPixelRGBA(3, 1, 0, 255, 0, 255);
    // The green pixel has full alpha, but it matches the transparent colour and so must still
    // leave the canvas white.
    logo.SetTransparentColor(RGB(0, 255, 0));
    Canvas canvas(6, 4);
    ASSERT_TRUE(logo.DrawAlpha(canvas.Dc(), 1, 1));
    EXPECT_EQ(canvas.At(1, 1), kWhite);
    EXPECT_EQ(canvas.At(2, 1), Rgb(200, 0, 0));
    auto [r, g, b] = canvas.At(3, 1);
    // The blend is target·(255−a)/255 + source·a/255. With a = 128 this gives red
    // (255·127+200·128)/255 = 57985/255 ≈ 227 and green 255·127/255 = 127, each allowed to be off
    // by 2.
    EXPECT_NEAR(r, (255 * 127 + 200 * 128) / 255, 2);
    EXPECT_NEAR(g, 255 * 127 / 255, 2);
    EXPECT_EQ(canvas.At(4, 1), kWhite);

    auto plain = CodedImage(2, 2);
    Canvas other(2, 2);
    // An image with no alpha channel is copied as it is, with its top row (image row 1) at canvas
    // row 0.
    ASSERT_TRUE(plain->DrawAlpha(other.Dc(), 0, 0));
    EXPECT_EQ(other.At(0, 0), ImagePixel(*plain, 0, 1));
}

TEST(ImageDraw, BitmapsCarryThePixelsBothWays) {
    auto image = CodedImage(5, 3);
    // MakeBitmap returns a bitmap by value; its row 0 is the top, so bitmap (4,0) matches image
    // (4,2).
    wxBitmap bitmap = image->MakeBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 5);
    wxImage pixels = bitmap.ConvertToImage();
    EXPECT_EQ(Rgb(pixels.GetRed(4, 0), pixels.GetGreen(4, 0), pixels.GetBlue(4, 0)),
              ImagePixel(*image, 4, 2));

    // MakeCBitmap returns a new bitmap that the caller owns, so it is held in a unique_ptr here.
    // Building a CImage from it must bring back the size and the pixels.
    std::unique_ptr<wxBitmap> owned(image->MakeCBitmap());
    ASSERT_TRUE(owned);
    CImage back(*owned);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetWidth(), 5);
    EXPECT_EQ(back.GetHeight(), 3);
    EXPECT_EQ(ImagePixel(back, 3, 1), ImagePixel(*image, 3, 1));

    CImage empty;
    // An image with no pixels yields a null pointer from MakeCBitmap and an invalid bitmap from
    // MakeBitmap.
    EXPECT_EQ(empty.MakeCBitmap(), nullptr);
    EXPECT_FALSE(empty.MakeBitmap().IsOk());
}

TEST(ImageDraw, ImageWithoutPixelsDrawsNothing) {
    Canvas canvas(2, 2);
    CImage empty;
    EXPECT_FALSE(empty.Draw(canvas.Dc(), 0, 0));
    // CreateImpl with an empty name gives an image that still has no pixels, so Stretch must fail
    // and leave the canvas white.
    empty.CreateImpl("", kImageTypeBmp);
    EXPECT_FALSE(empty.Stretch(canvas.Dc(), 0, 0, -1, -1, 0, 0, -1, -1, SRCCOPY));
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    // Drawing an image that has pixels onto a null DC is expected to report success.
    EXPECT_TRUE(CodedImage(2, 2)->Draw(nullptr, 0, 0));
}

// Pixels coded from their position, as indexes for palette depths.
std::unique_ptr<CImage> PatternImage(int width, int height, int depth) {
    // Palette depths get the index (x+3y) mod 2^depth, so at depth 4 pixel (2,1) holds 5. Deeper
    // images get RGB values computed from the position.
    auto image = std::make_unique<CImage>();
    image->Create(width, height, depth, kColorTypeByDepth);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (depth <= 8) {
                image->SetPixelIndex(x, y, static_cast<BYTE>((x + 3 * y) % (1 << depth)));
            } else {
                image->SetPixelRGB(x, y, static_cast<BYTE>(7 * x + 1), static_cast<BYTE>(11 * y),
                                   static_cast<BYTE>(x * y));
            }
        }
    }
    return image;
}

// Every pixel of two canvases of one size, first difference reported.
void ExpectSamePixels(Canvas& drawn, Canvas& expected, int width, int height) {
    // Compares row by row and stops at the first differing pixel, so one wrong scaling reports a
    // single failure instead of thousands.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (drawn.At(x, y) != expected.At(x, y)) {
                ADD_FAILURE() << "first differing pixel " << x << "," << y;
                return;
            }
        }
    }
}

TEST(ScaledPicture, DrawsWhatStretchDrawsOverTheArea) {
    struct Case {
        int width, height, depth, areaWidth, areaHeight;
    };
    const Case cases[] = {
        {32, 24, 24, 200, 150},  // enlarged by a fraction
        {320, 240, 24, 113, 77}, // reduced
        {7, 5, 8, 20, 21},       // colour table, one axis enlarged more
        {9, 3, 4, 9, 3},         // its own size
        {5, 3, 32, 16, 2},       // rows dropped, columns repeated
        {13, 5, 24, 40, 9},      // rows with padding
        {4, 4, 16, 7, 7},        {17, 2, 1, 6, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth << " over "
                                        << c.areaWidth << "x" << c.areaHeight);
        auto image = PatternImage(c.width, c.height, c.depth);
        // One pixel more each way: nothing may be drawn outside the area.
        Canvas expected(c.areaWidth + 1, c.areaHeight + 1);
        // The reference is Stretch over the full source size into the same area. ScaledPicture
        // must reproduce it exactly, including the spare row and column that neither may touch.
        ASSERT_TRUE(image->Stretch(expected.Dc(), 0, 0, c.areaWidth, c.areaHeight, 0, 0, c.width,
                                   c.height, SRCCOPY));
        Canvas drawn(c.areaWidth + 1, c.areaHeight + 1);
        ScaledPicture picture;
        // Scale prepares the picture for the given area from the image, and Draw then paints what
        // was prepared.
        ASSERT_TRUE(picture.Scale(*image, c.areaWidth, c.areaHeight));
        ASSERT_TRUE(picture.Draw(*drawn.Dc()));
        ExpectSamePixels(drawn, expected, c.areaWidth + 1, c.areaHeight + 1);
    }
}

TEST(ScaledPicture, ChangedPixelsAreDrawnAfterForgetAndAtANewSize) {
    auto image = SolidImage(4, 4, 200, 0, 0);
    ScaledPicture picture;
    ASSERT_TRUE(picture.Scale(*image, 8, 8));
    // Pixel (0,3) is the top-left one, so at twice the size it appears at canvas (0,0).
    image->SetPixelRGB(0, 3, 0, 0, 200);

    // The change is only expected to show after Forget. This call drops what the earlier Scale
    // kept, so the Scale after it works from the changed pixels.
    picture.Forget();
    ASSERT_TRUE(picture.Scale(*image, 8, 8));
    Canvas same(8, 8);
    ASSERT_TRUE(picture.Draw(*same.Dc()));
    EXPECT_EQ(same.At(0, 0), Rgb(0, 0, 200));
    EXPECT_EQ(same.At(7, 7), Rgb(200, 0, 0));

    image->SetPixelRGB(3, 0, 0, 150, 0);
    // Scaling to a new size takes the current pixels without Forget, so the green pixel at
    // bottom-right (3,0) shows at canvas (3,3) in the 4×4 picture.
    ASSERT_TRUE(picture.Scale(*image, 4, 4));
    Canvas smaller(8, 8);
    ASSERT_TRUE(picture.Draw(*smaller.Dc()));
    EXPECT_EQ(smaller.At(3, 3), Rgb(0, 150, 0));
    // At 4×4, everything from column or row 4 onward is outside the picture and stays white.
    EXPECT_EQ(smaller.At(4, 4), kWhite);
}

TEST(ScaledPicture, LeavesImagesItCannotKeepToTheCaller) {
    ScaledPicture picture;
    auto image = SolidImage(3, 3, 1, 2, 3);
    // A zero width is refused.
    EXPECT_FALSE(picture.Scale(*image, 0, 5));
    image->SetTransparentColor(RGB(1, 2, 3));
    // An image with a transparent colour is refused, and so is an empty image. After these
    // refusals Draw must return false and paint nothing.
    EXPECT_FALSE(picture.Scale(*image, 6, 6));
    CImage empty;
    EXPECT_FALSE(picture.Scale(empty, 6, 6));
    Canvas canvas(2, 2);
    EXPECT_FALSE(picture.Draw(*canvas.Dc()));
    EXPECT_EQ(canvas.At(0, 0), kWhite);
}

} // namespace
