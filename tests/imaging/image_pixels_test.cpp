/*
 * Checks the in-memory DIB that CImage builds: header fields, row stride, where the pixels start
 * after the colour table, and how each depth packs its pixels. Further tests cover bounds and
 * depth checks on pixel access, palettes from grey ramps, triples and arrays, deep copies and
 * TransferFrom, images made from a BITMAPINFOHEADER or a resource module, and the default colour
 * table. PixelOf reads through GetPixelRGB and records a failure if the read is refused, so every
 * colour comparison also checks that the access succeeded. The test that installs user services
 * puts empty ones back before it ends.
 */
#include "imaging/color_tables.h"
#include "imaging/image.h"
#include "platform/resource_module.h"
#include "platform/user_services.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace {

// The defaulted == lets EXPECT_EQ compare whole pixels; the extra parentheses around braced Rgb
// values in the tests keep the macro from splitting them at their commas.
struct Rgb {
    BYTE red, green, blue;
    bool operator==(const Rgb&) const = default;
};

Rgb PixelOf(const CImage& image, int x, int y) {
    Rgb pixel{};
    EXPECT_TRUE(image.GetPixelRGB(x, y, pixel.red, pixel.green, pixel.blue));
    return pixel;
}

TEST(ImagePixels, NewImageHasTheDibLayoutAndColourTypeOfItsDepth) {
    struct Case {
        int depth;
        int colorType;
        DWORD colorsUsed;
        int stride; // for width 13
    };
    // Stride is the bits of a row rounded up to four bytes. At width 13: 1 bit is 13 bits, 2
    // bytes, padded to 4; 4 bits is 52 bits, 7 bytes, padded to 8; 8 bits gives 16; 16 bits 26 to
    // 28; 24 bits 39 to 40; 32 bits 52 as is. Only depths up to 8 have a table, 2 to the depth
    // entries.
    for (Case c : {Case{1, 0, 2, 4}, Case{4, 0, 16, 8}, Case{8, 0, 256, 16}, Case{16, 2, 0, 28},
                   Case{24, 2, 0, 40}, Case{32, 2, 0, 52}}) {
        SCOPED_TRACE(c.depth);
        CImage image;
        ASSERT_TRUE(image.Create(13, 5, c.depth, kColorTypeByDepth));
        const BITMAPINFOHEADER* header = image.GetDIB();
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biWidth, 13);
        EXPECT_EQ(header->biHeight, 5);
        EXPECT_EQ(header->biPlanes, 1);
        EXPECT_EQ(header->biCompression, BI_RGB);
        EXPECT_EQ(header->biClrUsed, c.colorsUsed);
        EXPECT_EQ(image.GetEffWidth(), c.stride);
        EXPECT_EQ(image.GetImageSize(), static_cast<DWORD>(c.stride * 5));
        EXPECT_EQ(image.GetColorType(), c.colorType);
        // Pixels follow the 40-byte header and the table of 4-byte RGBQUADs, so at 8 bits they
        // start 40 + 1024 bytes into the block.
        EXPECT_EQ(image.GetBits(),
                  reinterpret_cast<const BYTE*>(header) + 40 + c.colorsUsed * sizeof(RGBQUAD));
        EXPECT_EQ(image.GetImageType(), kImageTypeBmp);
        // A new image's pixel bytes, padding included, are all zero.
        for (DWORD i = 0; i < image.GetImageSize(); ++i) {
            ASSERT_EQ(image.GetBits()[i], 0);
        }
    }
}

// A picture made for overwrite carries the heap's bytes only where its pixels go: its header,
// colour table and row padding, which a BMP file would carry too, are a new image's.
TEST(ImagePixels, ImageForOverwriteLeavesOnlyThePixelsUncleared) {
    for (int depth : {8, 24, 32}) {
        for (int width : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, width " << width);
            CImage cleared;
            CImage forOverwrite;
            ASSERT_TRUE(cleared.Create(width, 7, depth, kColorTypeByDepth));
            ASSERT_TRUE(forOverwrite.CreateForOverwrite(width, 7, depth, kColorTypeByDepth));
            ASSERT_EQ(forOverwrite.GetEffWidth(), cleared.GetEffWidth());
            EXPECT_EQ(forOverwrite.GetColorType(), cleared.GetColorType());
            const auto* clearedBlock = reinterpret_cast<const BYTE*>(cleared.GetDIB());
            const auto* block = reinterpret_cast<const BYTE*>(forOverwrite.GetDIB());
            const std::size_t bitsOffset =
                static_cast<std::size_t>(cleared.GetBits() - clearedBlock);
            ASSERT_EQ(forOverwrite.GetBits() - block, static_cast<std::ptrdiff_t>(bitsOffset));
            // Header and colour table, everything before the pixels, must match the cleared image
            // byte for byte.
            EXPECT_EQ(std::memcmp(block, clearedBlock, bitsOffset), 0);
            // Bytes a row's pixels fill; the rest up to the stride is padding. At 24 bits and
            // width 5 that is 15 of 16 bytes, leaving one padding byte per row that must be zero.
            const std::size_t used = static_cast<std::size_t>(width) * depth / 8;
            for (int row = 0; row < 7; ++row) {
                const BYTE* padding = forOverwrite.GetBits() +
                                      static_cast<std::size_t>(row) * forOverwrite.GetEffWidth() +
                                      used;
                for (std::size_t i = used; i < static_cast<std::size_t>(forOverwrite.GetEffWidth());
                     ++i) {
                    // The padding pointer already sits at the used offset, so i - used indexes
                    // from its start.
                    ASSERT_EQ(padding[i - used], 0) << "row " << row << ", byte " << i;
                }
            }
        }
    }
}

TEST(ImagePixels, NewEightBitImageHasTheVgaColoursRepeated) {
    CImage image;
    ASSERT_TRUE(image.Create(2, 2, 8, kColorTypeByDepth));
    // GetDIB points at the header, so stepping one BITMAPINFOHEADER on lands on the colour table.
    const auto* table = reinterpret_cast<const RGBQUAD*>(image.GetDIB() + 1);
    EXPECT_EQ(table[9].rgbRed, 255);
    EXPECT_EQ(table[9].rgbGreen, 0);
    // Entry 25, sixteen places after entry 9, must carry the same red.
    EXPECT_EQ(table[25].rgbRed, 255);
    EXPECT_EQ(table[7].rgbBlue, 192);
    image.SetPixelIndex(0, 0, 9);
    EXPECT_EQ(PixelOf(image, 0, 0), (Rgb{255, 0, 0}));
}

TEST(ImagePixels, AbsurdSizesFailWithoutDib) {
    // Zero and negative sides, 100000 x 100000 at 4 bytes (40 000 000 000 bytes, more than a DWORD
    // image size can hold), a width of INT_MAX, and the unsupported depth 7 must each fail and
    // leave no pixel block.
    for (auto [width, height, depth] :
         {std::tuple{0, 10, 24}, std::tuple{10, 0, 24}, std::tuple{-5, 10, 24},
          std::tuple{100000, 100000, 32}, std::tuple{2147483647, 2, 1}, std::tuple{10, 10, 7}}) {
        CImage image;
        EXPECT_FALSE(image.Create(width, height, depth, kColorTypeByDepth));
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.GetBits(), nullptr);
    }
}

TEST(ImagePixels, FourBitPixelsShareBytesHighNibbleFirst) {
    CImage image;
    ASSERT_TRUE(image.Create(3, 1, 4, kColorTypeByDepth));
    // Pixel 0 takes the high nibble and pixel 1 the low one, so 0xA then 0x5 give the byte 0xA5.
    image.SetPixelIndex(0, 0, 0xA);
    image.SetPixelIndex(1, 0, 0x5);
    EXPECT_EQ(image.GetBits()[0], 0xA5);
    // Rewriting pixel 1 must replace only its nibble and keep pixel 0's 0xA.
    image.SetPixelIndex(1, 0, 0x3);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 0xA);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 0x3);
}

TEST(ImagePixels, OneBitPixelsCountFromTheMostSignificantBit) {
    CImage image;
    ASSERT_TRUE(image.Create(10, 1, 1, kColorTypeByDepth));
    // Pixel 0 is the top bit of byte 0, giving 0x80; pixel 9 is 8 + 1, the second bit of byte 1,
    // giving 0x40.
    image.SetPixelIndex(0, 0, 1);
    image.SetPixelIndex(9, 0, 1);
    EXPECT_EQ(image.GetBits()[0], 0x80);
    EXPECT_EQ(image.GetBits()[1], 0x40);
    image.SetPixelIndex(0, 0, 0);
    EXPECT_EQ(image.GetPixelIndex(9, 0), 1);
    // With the default two-entry table index 1 reads as white and index 0 as black.
    EXPECT_EQ(PixelOf(image, 9, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 0, 0), (Rgb{0, 0, 0}));
}

TEST(ImagePixels, SixteenBitPixelsAreFiveFiveFive) {
    CImage image;
    ASSERT_TRUE(image.Create(2, 1, 16, kColorTypeByDepth));
    // Little-endian 0x7FFF sets all three five-bit channels to 31, and each reads back shifted
    // left three: 31 << 3 = 248.
    image.GetBits()[0] = 0xFF;
    image.GetBits()[1] = 0x7F;
    EXPECT_EQ(PixelOf(image, 0, 0), (Rgb{248, 248, 248}));
    // Writing keeps each channel's top five bits: 255 >> 3 = 31 red, 0 green, 8 >> 3 = 1 blue, so
    // the word is (31 << 10) | 1.
    image.SetPixelRGB(1, 0, 255, 0, 8);
    EXPECT_EQ(image.GetBits()[2] | (image.GetBits()[3] << 8), (31 << 10) | 1);
}

TEST(ImagePixels, RowsCountFromTheBottomAndColoursAreBgr) {
    CImage image;
    ASSERT_TRUE(image.Create(2, 3, 24, kColorTypeByDepth));
    image.SetPixelRGB(1, 2, 10, 20, 30);
    // y counts from the bottom like the DIB's own rows, so y = 2 is the third stored row at 2 *
    // stride, and x = 1 starts three bytes in; the bytes run blue, green, red.
    const BYTE* pixel = image.GetBits() + 2 * image.GetEffWidth() + 3;
    EXPECT_EQ(pixel[0], 30);
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(pixel[2], 10);
    EXPECT_EQ(PixelOf(image, 1, 2), (Rgb{10, 20, 30}));
}

TEST(ImagePixels, AccessOutsideTheImageOrTheDepthChangesNothing) {
    CImage image;
    ASSERT_TRUE(image.Create(3, 2, 24, kColorTypeByDepth));
    BYTE r, g, b, a;
    // x = 3 equals the width and y = -1 is below zero, so both lie outside the image.
    EXPECT_FALSE(image.SetPixelRGB(3, 0, 1, 2, 3));
    EXPECT_FALSE(image.SetPixelRGB(0, -1, 1, 2, 3));
    EXPECT_FALSE(image.GetPixelRGB(0, 2, r, g, b));
    // A 24-bit image has no indices: GetPixelIndex answers -1 and SetPixelIndex refuses.
    EXPECT_EQ(image.GetPixelIndex(0, 0), -1);
    EXPECT_FALSE(image.SetPixelIndex(0, 0, 1));
    // RGBA would write four bytes per pixel into three-byte pixels.
    EXPECT_FALSE(image.SetPixelRGBA(2, 1, 1, 2, 3, 4));
    EXPECT_FALSE(image.GetPixelRGBA(0, 0, r, g, b, a));

    CImage indexed;
    ASSERT_TRUE(indexed.Create(3, 1, 8, kColorTypeByDepth));
    // Without a palette there is no index to choose, and three bytes would overrun the row.
    EXPECT_FALSE(indexed.SetPixelRGB(2, 0, 255, 0, 0));
    // The refused write leaves the pixel at index 0.
    EXPECT_EQ(indexed.GetPixelIndex(2, 0), 0);

    // None of the refused calls on the 24-bit image may have written a byte.
    for (DWORD i = 0; i < image.GetImageSize(); ++i) {
        ASSERT_EQ(image.GetBits()[i], 0);
    }
}

TEST(ImagePixels, ThirtyTwoBitPixelsCarryAlpha) {
    CImage image;
    ASSERT_TRUE(image.Create(2, 2, 32, kColorTypeByDepth));
    EXPECT_TRUE(image.SetPixelRGBA(1, 1, 1, 2, 3, 4));
    BYTE r, g, b, a;
    EXPECT_TRUE(image.GetPixelRGBA(1, 1, r, g, b, a));
    EXPECT_EQ(std::tuple(r, g, b, a), std::tuple(1, 2, 3, 4));
    // Row 1 starts one stride in and pixel 1 four bytes further, so its alpha, the fourth byte,
    // sits at stride + 4 + 3.
    EXPECT_EQ(image.GetBits()[image.GetEffWidth() + 4 + 3], 4);
}

TEST(ImagePixels, GreyPaletteSpreadsOverTheWholeRange) {
    CImage image;
    ASSERT_TRUE(image.Create(4, 1, 8, kColorTypeByDepth));
    // Setting a grey palette through the implementation switches the colour type to 3.
    ASSERT_TRUE(image.GetImpl()->SetGrayPalette(256));
    EXPECT_EQ(image.GetColorType(), 3);
    BYTE r, g, b;
    image.GetPalette()->GetEntryRGB(200, r, g, b);
    EXPECT_EQ(std::tuple(r, g, b), std::tuple(200, 200, 200));

    // Sixteen grey entries step by 16, so entry 1 is 16 and entry 15 is 240; index 16 lies past
    // the end and is refused.
    ASSERT_TRUE(image.GetImpl()->SetGrayPalette(16));
    image.GetPalette()->GetEntryRGB(15, r, g, b);
    EXPECT_EQ(r, 240);
    image.GetPalette()->GetEntryRGB(1, r, g, b);
    EXPECT_EQ(r, 16);
    EXPECT_FALSE(image.GetPalette()->GetEntryRGB(16, r, g, b));
}

TEST(ImagePixels, PaletteImagesTakeTheNearestEntryAndMirrorItInTheColourTable) {
    CImage image;
    ASSERT_TRUE(image.Create(2, 1, 8, kColorTypeByDepth));
    const BYTE triples[] = {0, 0, 0, 250, 10, 10, 10, 10, 250};
    ASSERT_TRUE(image.SetPaletteFromTriples(3, triples));
    // (200, 0, 0) is nearest (250, 10, 10), index 1, and (0, 0, 200) nearest (10, 10, 250), index
    // 2; reading back gives the palette colour, not the one written.
    EXPECT_TRUE(image.SetPixelRGB(0, 0, 200, 0, 0));
    EXPECT_TRUE(image.SetPixelRGB(1, 0, 0, 0, 200));
    EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 2);
    EXPECT_EQ(PixelOf(image, 1, 0), (Rgb{10, 10, 250}));
    // The DIB's own colour table mirrors the palette in its first entries; entry 3, beyond the
    // three set, must read red 0.
    const auto* table = reinterpret_cast<const RGBQUAD*>(image.GetDIB() + 1);
    EXPECT_EQ(table[1].rgbRed, 250);
    EXPECT_EQ(table[2].rgbBlue, 250);
    EXPECT_EQ(table[3].rgbRed, 0);
}

TEST(ImagePixels, ReplacingAPaletteFromTriplesWarnsAndStillReplaces) {
    std::string shown;
    qm::InstallUserServices({.notice = [&](const qm::Notice& notice) { shown = notice.text; }});
    CImage image;
    ASSERT_TRUE(image.Create(2, 1, 4, kColorTypeByDepth));
    const BYTE first[] = {1, 2, 3};
    const BYTE second[] = {4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(image.SetPaletteFromTriples(1, first));
    EXPECT_TRUE(shown.empty());
    // The second call finds a palette already there and posts a notice, yet it still replaces the
    // palette, leaving two entries.
    ASSERT_TRUE(image.SetPaletteFromTriples(2, second));
    // Empty services stop the notice hook from writing into this test's local string after it
    // returns.
    qm::InstallUserServices({});
    EXPECT_EQ(shown, "CImageImpl::imagePalette already exists!");
    EXPECT_EQ(image.GetPalette()->GetEntryCount(), 2);
}

TEST(ImagePixels, PaletteArraysDefaultGreenToRedAndBlueToGreen) {
    CImage image;
    ASSERT_TRUE(image.Create(1, 1, 8, kColorTypeByDepth));
    const BYTE red[] = {7, 9};
    // With green and blue null, green takes the red array and blue takes green, which is red
    // again, so entry 1 reads (9, 9, 9).
    ASSERT_TRUE(image.SetPaletteFromArrays(2, red, nullptr, nullptr));
    BYTE r, g, b;
    image.GetPalette()->GetEntryRGB(1, r, g, b);
    EXPECT_EQ(std::tuple(r, g, b), std::tuple(9, 9, 9));
}

TEST(ImagePixels, CopyHasItsOwnPixelsPaletteAndDrawingSettings) {
    CImage original;
    ASSERT_TRUE(original.Create(3, 2, 8, kColorTypeByDepth));
    original.GetImpl()->SetGrayPalette(256);
    original.SetPixelIndex(2, 1, 77);
    original.SetTransparentColor(RGB(1, 2, 3));
    // The copy must hold its own pixels, palette and transparent colour, so a later change to the
    // original does not reach it.
    CImage copy(original);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy.GetBits(), original.GetBits());
    EXPECT_EQ(copy.GetPixelIndex(2, 1), 77);
    EXPECT_EQ(copy.GetColorType(), 3);
    EXPECT_EQ(copy.GetPalette()->GetEntryCount(), 256);
    EXPECT_EQ(copy.GetImpl()->GetTransparentColor(), RGB(1, 2, 3));
    original.SetPixelIndex(2, 1, 1);
    EXPECT_EQ(copy.GetPixelIndex(2, 1), 77);
}

TEST(ImagePixels, CopyOfAnImageOfUnknownTypeHasNoImplementation) {
    CImage unknown;
    // A source set up with the GIF type gives a copy with no implementation, zero width and no
    // DIB.
    unknown.CreateImpl("x.gif", kImageTypeGif);
    CImage copy(unknown);
    EXPECT_EQ(copy.GetImpl(), nullptr);
    EXPECT_EQ(copy.GetWidth(), 0);
    EXPECT_EQ(copy.GetDIB(), nullptr);
    EXPECT_FALSE(copy.IsValid());
}

TEST(ImagePixels, TransferMovesTheDibWithoutCopying) {
    CImageImpl from;
    ASSERT_TRUE(from.Create(4, 4, 8, kColorTypeByDepth));
    from.SetGrayPalette(256);
    const BYTE* bits = from.GetBits();
    CImageImpl to;
    // TransferFrom hands over the same pixel block and the palette and leaves the source with no
    // DIB, bits or palette.
    to.TransferFrom(from);
    EXPECT_EQ(to.GetBits(), bits);
    EXPECT_EQ(to.GetWidth(), 4);
    EXPECT_NE(to.GetPalette(), nullptr);
    EXPECT_FALSE(from.HasDib());
    EXPECT_EQ(from.GetBits(), nullptr);
    EXPECT_EQ(from.GetPalette(), nullptr);
}

TEST(ImagePixels, HeaderImageTakesTheColourTableThatFollowsTheHeader) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    // Width 5, height 3, 1 bit, BI_RGB, two colours used. A row's 5 bits pad to a 4-byte stride,
    // so the image is 12 bytes, and the two RGBQUADs after the header become the palette.
    info.header = {40, 5, 3, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    // RGBQUAD runs blue, green, red, reserved, so entry 1 reads back as red 10, green 20, blue 30.
    info.colors[1] = RGBQUAD{30, 20, 10, 0};
    CImage image(&info.header);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetImageSize(), 12u);
    EXPECT_EQ(image.GetColorType(), 3);
    image.SetPixelIndex(4, 2, 1);
    EXPECT_EQ(PixelOf(image, 4, 2), (Rgb{10, 20, 30}));

    // A 24-bit header with a compression other than BI_RGB must give an invalid image.
    BITMAPINFOHEADER compressed{40, 5, 3, 1, 24, 0x47504A4D, 0, 0, 0, 0, 0};
    EXPECT_FALSE(CImage(&compressed).IsValid());
}

TEST(ImagePixels, DefaultColourTableKeepsTheStaticColoursAndRepeatsNone) {
    // The default table starts with black and ends with white, and the entries checked here must
    // hold exactly these values.
    const auto& table = DefaultColorTable();
    EXPECT_EQ(table[0].rgbRed + table[0].rgbGreen + table[0].rgbBlue, 0);
    EXPECT_EQ(table[9].rgbBlue, 240);
    EXPECT_EQ(table[246].rgbRed, 255);
    EXPECT_EQ(table[246].rgbBlue, 240);
    EXPECT_EQ(table[255].rgbRed + table[255].rgbGreen + table[255].rgbBlue, 3 * 255);
    // Packing each entry with RGB and counting distinct values shows that all 256 differ.
    std::set<DWORD> colors;
    for (const RGBQUAD& entry : table) {
        colors.insert(RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue));
    }
    EXPECT_EQ(colors.size(), 256u);
}

TEST(ImagePixels, GifResourceGivesAnInvalidImage) {
    // A few GIF header bytes registered as resource 7 still give an invalid image, and so does id
    // 8, which was never added.
    static const BYTE kGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    qm::ResourceModule module;
    module.Add(qm::ResourceType::Gif, 7, kGif);
    CImage image(7, &module);
    EXPECT_FALSE(image.IsValid());
    CImage missing(8, &module);
    EXPECT_FALSE(missing.IsValid());
}

} // namespace
