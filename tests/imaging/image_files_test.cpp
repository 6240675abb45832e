/*
 * Checks CImage file reading and writing, using ImageMagick as an outside reference. Files
 * ImageMagick writes must load with its pixels, and files CImage writes must read back in
 * ImageMagick; raw header bytes of BMP, PNG and JPEG are checked too. Further tests damage files,
 * limit the file size with RLIMIT_FSIZE to force failed writes, and forge dimensions around
 * 10000×10000. A failed load or save is expected to leave the image in memory and any old file on
 * disk unchanged. Pixel lists run top row first, while CImage rows run bottom-up.
 */
#include "image_magick.h"
#include "imaging/image.h"
#include "imaging/jpeg_codec.h"
#include "imaging/png_codec.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using qm::test::Magick;
using qm::test::MagickPixels;
using qm::test::Quoted;

constexpr int kWidth = 13; // odd, so every depth pads its rows
// At width 13 a 24-bit row holds 39 bytes, padded to 40, and a 1-bit row holds 2 bytes, padded to
// 4. The size checks on saved bitmaps below depend on this.
constexpr int kHeight = 7;

using Pixels = std::vector<std::uint8_t>;

// A picture of n distinct colours, top row first, as raw RGB.
Pixels PalettePattern(int colors) {
    // Pixel (x,y) takes entry (x+2y) mod colors, so colors must be between 1 and 20. For example,
    // with 16 colours pixel (12,6) takes entry 8. The callers use GradientPattern when the count
    // is 0.
    static const std::uint8_t kColors[][3] = {
        {255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},  {0, 255, 255},
        {255, 0, 255}, {128, 0, 0},   {0, 128, 0},     {0, 0, 128},    {128, 128, 0},
        {0, 128, 128}, {128, 0, 128}, {192, 192, 192}, {90, 90, 90},   {255, 255, 255},
        {0, 0, 0},     {10, 20, 30},  {200, 100, 50},  {50, 100, 200}, {33, 66, 99}};
    Pixels pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* color = kColors[(x + 2 * y) % colors];
            pixels.insert(pixels.end(), color, color + 3);
        }
    }
    return pixels;
}

// Smooth colours, which JPEG keeps closely.
Pixels GradientPattern(int width, int height) {
    // Red runs from 40 to below 190 across, green from 60 to below 180 down, and blue falls from
    // 200 towards 100 along the diagonal.
    Pixels pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(40 + 150 * x / width));
            pixels.push_back(static_cast<std::uint8_t>(60 + 120 * y / height));
            pixels.push_back(static_cast<std::uint8_t>(200 - 100 * (x + y) / (width + height)));
        }
    }
    return pixels;
}

// Our pixels, top row first, as raw RGB (or RGBA).
Pixels PixelsOf(const CImage& image, bool alpha = false) {
    // Walks the image rows from height−1 down to 0, so the bytes come out top row first like
    // MagickPixels. Every read must succeed.
    Pixels pixels;
    for (int y = image.GetHeight() - 1; y >= 0; --y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            BYTE r = 0, g = 0, b = 0, a = 0;
            if (alpha) {
                EXPECT_TRUE(image.GetPixelRGBA(x, y, r, g, b, a));
            } else {
                EXPECT_TRUE(image.GetPixelRGB(x, y, r, g, b));
            }
            pixels.insert(pixels.end(), {r, g, b});
            if (alpha) {
                pixels.push_back(a);
            }
        }
    }
    return pixels;
}

// Returns the largest absolute difference of any byte. The bytes are promoted to int before
// subtraction, so a negative difference is measured correctly. If the sizes differ, a failure is
// recorded and only the common prefix is compared.
int LargestDifference(const Pixels& a, const Pixels& b) {
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// The source rows are top first, so source row y is written to image row height−1−y. A failed
// ASSERT here only leaves this helper, not the test.
void FillImage(CImage& image, const Pixels& rgb, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            ASSERT_TRUE(image.SetPixelRGB(x, height - 1 - y, p[0], p[1], p[2]));
        }
    }
}

std::vector<char> FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// Only the text after the last dot of the last path component counts. "/pics.2024/frame" therefore
// has no extension, and "frame.tar.png" has "png". The case is kept as written and ignored for the
// type, and "jpeg" maps to no type.
TEST(ImageFileTypes, ExtensionDecidesTheTypeIgnoringCase) {
    struct Case {
        const char* name;
        const char* extension;
        int type;
    };
    for (Case c : {Case{"a.bmp", "bmp", kImageTypeBmp}, Case{"b.JPG", "JPG", kImageTypeJpg},
                   Case{"c.Png", "Png", kImageTypePng}, Case{"d.gif", "gif", kImageTypeGif},
                   Case{"e.xpm", "xpm", kImageTypeXpm}, Case{"f.jpeg", "jpeg", kImageTypeNone},
                   Case{"g.", "", kImageTypeNone}, Case{"noext", "", kImageTypeNone},
                   Case{"/pics.2024/frame", "", kImageTypeNone},
                   Case{"/pics.2024/frame.tar.png", "png", kImageTypePng}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageFileExtension(c.name), c.extension);
        EXPECT_EQ(ImageTypeFromExtension(ImageFileExtension(c.name)), c.type);
    }
}

class ImageFiles : public testing::Test {
protected:
    fs::path File(const std::string& name) const { return m_folder / name; }

    // What ImageMagick makes of raw RGB pixels with the given options in the given format.
    fs::path MagickFile(const Pixels& rgb, const std::string& options, const std::string& format,
                        const std::string& name) {
        // The raw file is written next to the target, and ImageMagick is told its size is
        // kWidth×kHeight at 8 bits. The pixels passed in must therefore be that size, and options
        // are placed before the output format.
        fs::path raw = File(name + ".rgb");
        qm::test::WriteRaw(raw, rgb);
        fs::path file = File(name);
        EXPECT_TRUE(Magick("-size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                           " -depth 8 rgb:" + Quoted(raw) + " " + options + " " + format + ":" +
                           Quoted(file)))
            << options;
        return file;
    }

    qm::test::TempDir m_folder;
};

TEST_F(ImageFiles, FilesImageMagickWritesLoadWithItsPixels) {
    struct Case {
        const char* label;
        int colors; // 0: smooth gradient
        const char* options;
        const char* format;
        const char* name;
        int depth;
        int tolerance;
    };
    const Case cases[] = {
        {"BMP v3 1-bit", 2, "-type Palette", "BMP3", "b1.bmp", 1, 0},
        {"BMP v5 1-bit", 2, "-type Palette", "BMP", "b1v5.bmp", 1, 0},
        {"BMP v3 4-bit", 16, "-type Palette", "BMP3", "b4.bmp", 4, 0},
        {"BMP v5 4-bit", 16, "-type Palette", "BMP", "b4v5.bmp", 4, 0},
        {"BMP v3 8-bit RLE", 20, "-type Palette", "BMP3", "b8rle.bmp", 8, 0},
        {"BMP v3 8-bit", 20, "-type Palette -compress None", "BMP3", "b8.bmp", 8, 0},
        {"BMP v5 8-bit RLE", 20, "-type Palette", "BMP", "b8v5.bmp", 8, 0},
        {"BMP v3 24-bit", 20, "-type TrueColor", "BMP3", "b24.bmp", 24, 0},
        {"BMP v5 24-bit", 20, "-type TrueColor", "BMP", "b24v5.bmp", 24, 0},
        {"BMP v3 32-bit", 20, "-alpha set -define bmp3:alpha=true", "BMP3", "b32.bmp", 32, 0},
        {"BMP v5 32-bit", 20, "-alpha set -type TrueColorAlpha", "BMP", "b32v5.bmp", 32, 0},
        // 16-bit pixels are read back as 8 v here and scaled to the full range by ImageMagick.
        {"BMP v5 16-bit 5-5-5", 20, "-define bmp:subtype=RGB555", "BMP", "b555.bmp", 16, 7},
        {"BMP v5 16-bit 5-6-5", 20, "-define bmp:subtype=RGB565", "BMP", "b565.bmp", 16, 7},
        {"PNG RGB", 20, "", "PNG24", "rgb.png", 24, 0},
        {"PNG 16-bit RGB", 20, "-depth 16", "PNG48", "rgb16.png", 24, 0},
        {"PNG interlaced", 20, "-interlace PNG", "PNG24", "interlaced.png", 24, 0},
        {"PNG 8-bit palette", 20, "", "PNG8", "p8.png", 8, 0},
        {"PNG 4-bit palette", 16, "-type Palette", "PNG", "p4.png", 4, 0},
        {"PNG 2-bit palette", 2, "-type Palette", "PNG", "p2.png", 8, 0},
        {"PNG grey", 16, "-colorspace Gray", "PNG", "grey.png", 8, 0},
        {"PNG 4-bit grey", 16, "-colorspace Gray -depth 4", "PNG", "grey4.png", 8, 0},
        {"PNG 1-bit grey", 2, "-colorspace Gray -depth 1", "PNG", "grey1.png", 8, 0},
        // libpng cuts 16-bit samples to their high byte, ImageMagick rounds.
        {"PNG 16-bit grey", 16, "-colorspace Gray -depth 16", "PNG", "grey16.png", 8, 1},
        {"JPEG colour", 0, "-quality 90", "JPG", "colour.jpg", 24, 2},
        {"JPEG progressive", 0, "-quality 90 -interlace Plane", "JPG", "progressive.jpg", 24, 2},
        {"JPEG grey", 0, "-quality 90 -colorspace Gray", "JPG", "grey.jpg", 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A colour count of 0 selects the smooth gradient, which is used for the JPEG cases.
        Pixels source = c.colors ? PalettePattern(c.colors) : GradientPattern(kWidth, kHeight);
        fs::path file = MagickFile(source, c.options, c.format, c.name);

        CImage image;
        ASSERT_TRUE(image.Load(file.string(), kImageTypeNone));
        EXPECT_EQ(image.GetWidth(), kWidth);
        EXPECT_EQ(image.GetHeight(), kHeight);
        // The depth expected is the one CImage gives after loading, which can differ from the
        // file's. For example, 2-bit palette PNG and grey PNG load as 8 bits.
        EXPECT_EQ(image.GetDepth(), c.depth);
        EXPECT_LE(LargestDifference(PixelsOf(image), MagickPixels(file)), c.tolerance);

        // The same file downloaded into memory.
        const std::vector<char> bytes = FileBytes(file);
        CImage fromMemory;
        // No file name is given, so the type has to be passed in, taken from the name's extension.
        ASSERT_TRUE(fromMemory.LoadFromMemory(bytes.data(), bytes.size(),
                                              ImageTypeFromExtension(ImageFileExtension(c.name))));
        EXPECT_EQ(fromMemory.GetDepth(), c.depth);
        // Loading from memory must give the same depth and exactly the same pixels as loading the
        // file.
        EXPECT_EQ(PixelsOf(fromMemory), PixelsOf(image));
    }
}

// What we write, ImageMagick reads with the pixels we set.
TEST_F(ImageFiles, FilesWeWriteImageMagickReadsWithOurPixels) {
    // The comparison is with what the image holds after FillImage, not with the gradient itself.
    // Depths that cannot hold the exact colours can therefore still match with tolerance 0 in
    // lossless formats.
    struct Case {
        const char* label;
        int depth;
        const char* name;
        int tolerance;
    };
    const Case cases[] = {
        // JPEG halves the colour resolution; 16-bit pixels are read back as 8 v here and
        // scaled to the full range by ImageMagick.
        {"24-bit BMP", 24, "a24.bmp", 0},   {"24-bit PNG", 24, "a24.png", 0},
        {"24-bit JPEG", 24, "a24.jpg", 16}, {"32-bit BMP", 32, "a32.bmp", 0},
        {"32-bit PNG", 32, "a32.png", 0},   {"32-bit JPEG", 32, "a32.jpg", 16},
        {"16-bit BMP", 16, "a16.bmp", 8},   {"16-bit PNG", 16, "a16.png", 8},
        {"16-bit JPEG", 16, "a16.jpg", 24}, {"8-bit BMP", 8, "a8.bmp", 0},
        {"8-bit PNG", 8, "a8.png", 0},      {"8-bit JPEG", 8, "a8.jpg", 16},
    };
    Pixels gradient = GradientPattern(kWidth, kHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CImage image;
        ASSERT_TRUE(image.Create(kWidth, kHeight, c.depth, kColorTypeByDepth));
        if (c.depth == 8) {
            // An 8-bit image gets a 256-step grey palette here, so FillImage's RGB values are
            // turned into indexes of that palette.
            image.GetImpl()->SetGrayPalette(256);
        }
        FillImage(image, gradient, kWidth, kHeight);
        // The quality only matters for the .jpg cases; the type is taken from each name's
        // extension.
        image.SetJpegQuality(95);
        fs::path file = File(c.name);
        ASSERT_TRUE(image.SaveAs(file.string(), kImageTypeNone, FALSE));
        EXPECT_LE(LargestDifference(MagickPixels(file), PixelsOf(image)), c.tolerance);
    }
}

TEST_F(ImageFiles, EightBitImageWithoutPaletteKeepsItsColoursInEveryFormat) {
    // The pixels compared sit two pixels in from the edges, far from the boundary at row 8 where
    // the two colours meet.
    constexpr int kSide = 16; // whole JPEG blocks, so colour subsampling mixes nothing
    for (const char* name : {"vga.bmp", "vga.png", "vga.jpg"}) {
        SCOPED_TRACE(name);
        CImage image;
        ASSERT_TRUE(image.Create(kSide, kSide, 8, kColorTypeByDepth));
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Rows 0 to 7 are the bottom half, because rows count from below. Indexes 9 and 12
                // must come out red and blue even though no palette was set.
                image.SetPixelIndex(x, y, y < kSide / 2 ? 9 : 12); // VGA red below, blue above
            }
        }
        image.SetJpegQuality(100);
        ASSERT_TRUE(image.SaveAs(File(name).string(), kImageTypeNone, FALSE));
        Pixels read = MagickPixels(File(name));
        ASSERT_EQ(read.size(), kSide * kSide * 3u);
        // ImageMagick's bytes are top row first, so row 2 is in the blue half and row 13 in the
        // red half.
        const std::uint8_t* top = &read[(2 * kSide + 2) * 3];
        const std::uint8_t* bottom = &read[((kSide - 3) * kSide + 2) * 3];
        EXPECT_NEAR(top[0], 0, 4);
        EXPECT_NEAR(top[2], 255, 4);
        EXPECT_NEAR(bottom[0], 255, 4);
        EXPECT_NEAR(bottom[2], 0, 4);
    }
}

// The pixel offset is a 14-byte file header, a 40-byte info header and two 4-byte colour entries,
// which is 62. Each 13-pixel row pads to 4 bytes, so 7 rows make 28 bytes and 90 bytes in all.
TEST_F(ImageFiles, OneBitBitmapOffsetMatchesTheColourTableWritten) {
    CImage image;
    ASSERT_TRUE(image.Create(kWidth, kHeight, 1, kColorTypeByDepth));
    image.SetPixelIndex(3, 0, 1);
    fs::path file = File("mono.bmp");
    ASSERT_TRUE(image.SaveAs(file.string(), kImageTypeNone, FALSE));
    std::vector<char> bytes = FileBytes(file);
    ASSERT_GE(bytes.size(), 62u);
    EXPECT_EQ(bytes[10], 62); // 14 + 40 + two colour entries
    EXPECT_EQ(bytes.size(), 62u + 4 * kHeight);
    Pixels read = MagickPixels(file);
    // Image row 0 is ImageMagick's last row. Pixel 3 there (index 1) must read with red 255, and
    // pixel 2 (index 0) with red 0.
    EXPECT_EQ(read[((kHeight - 1) * kWidth + 3) * 3], 255);
    EXPECT_EQ(read[((kHeight - 1) * kWidth + 2) * 3], 0);
}

// With no colour table, the pixels start at byte 54 and the file is 54 bytes plus the padded rows
// (40·7 = 280).
TEST_F(ImageFiles, TwentyFourBitBitmapHasFiftyFourBytePrefix) {
    CImage image;
    ASSERT_TRUE(image.Create(kWidth, kHeight, 24, kColorTypeByDepth));
    fs::path file = File("plain.bmp");
    ASSERT_TRUE(image.SaveAs(file.string(), kImageTypeNone, FALSE));
    std::vector<char> bytes = FileBytes(file);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes.size(), 54u + image.GetImageSize());
}

TEST_F(ImageFiles, FourBitPalettePngKeepsItsSixteenEntries) {
    CImage image;
    ASSERT_TRUE(image.Create(kWidth, kHeight, 4, kColorTypeByDepth));
    image.GetImpl()->SetGrayPalette(16);
    image.SetPixelIndex(0, 0, 15);
    fs::path file = File("grey4.png");
    ASSERT_TRUE(image.SaveAs(file.string(), kImageTypeNone, FALSE));
    std::vector<char> bytes = FileBytes(file);
    // The PLTE chunk's length sits in the four bytes just before its type, and its low byte must
    // be 48, three bytes for each of 16 entries. std::end − 1 drops the string's trailing null
    // from the search.
    auto plte = std::search(bytes.begin(), bytes.end(), std::begin("PLTE"), std::end("PLTE") - 1);
    ASSERT_NE(plte, bytes.end());
    EXPECT_EQ(static_cast<unsigned char>(plte[-1]), 16 * 3);
    // In a 16-step grey palette entry 15 reads back as 240. Pixel (0,0) is the first pixel of
    // ImageMagick's last row.
    EXPECT_EQ(MagickPixels(file)[(kHeight - 1) * kWidth * 3], 240);

    CImage back;
    ASSERT_TRUE(back.Load(file.string(), kImageTypeNone));
    EXPECT_EQ(back.GetDepth(), 4);
    EXPECT_EQ(back.GetPixelIndex(0, 0), 15);
}

TEST_F(ImageFiles, PngKeepsTwentyFourBitPixelsAndThirtyTwoBitAlpha) {
    CImage colour;
    ASSERT_TRUE(colour.Create(kWidth, kHeight, 24, kColorTypeByDepth));
    FillImage(colour, GradientPattern(kWidth, kHeight), kWidth, kHeight);
    ASSERT_TRUE(colour.SaveAs(File("c.png").string(), kImageTypeNone, FALSE));
    CImage colourBack(File("c.png").string(), kImageTypeNone);
    EXPECT_EQ(colourBack.GetDepth(), 24);
    EXPECT_EQ(colourBack.GetColorType(), kColorTypeColor);
    // A 24-bit PNG must come back exactly, with the plain colour type.
    EXPECT_EQ(PixelsOf(colourBack), PixelsOf(colour));

    CImage alpha;
    ASSERT_TRUE(alpha.Create(kWidth, kHeight, 32, kColorTypeColor | kColorTypeAlpha));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Alpha rises across the row (x·19), so every column has a different alpha to keep.
            alpha.SetPixelRGBA(x, y, static_cast<BYTE>(x * 9), static_cast<BYTE>(y * 30), 77,
                               static_cast<BYTE>(x * 19));
        }
    }
    ASSERT_TRUE(alpha.SaveAs(File("a.png").string(), kImageTypeNone, FALSE));
    // ImageMagick must read the same RGBA bytes we set, and reloading must keep both the alpha
    // colour type and every byte.
    EXPECT_EQ(MagickPixels(File("a.png"), "rgba"), PixelsOf(alpha, true));
    CImage alphaBack(File("a.png").string(), kImageTypeNone);
    EXPECT_EQ(alphaBack.GetColorType(), kColorTypeColor | kColorTypeAlpha);
    EXPECT_EQ(PixelsOf(alphaBack, true), PixelsOf(alpha, true));
}

TEST_F(ImageFiles, GreyJpegLoadsAsEightBitsWithGreyPalette) {
    fs::path file =
        MagickFile(GradientPattern(kWidth, kHeight), "-colorspace Gray", "JPG", "grey.jpg");
    CImage image(file.string(), kImageTypeNone);
    ASSERT_TRUE(image.IsValid());
    // A grey JPEG is expected to load as 8 bits with a full 256-entry palette.
    EXPECT_EQ(image.GetDepth(), 8);
    EXPECT_EQ(image.GetColorType(), 3);
    ASSERT_NE(image.GetPalette(), nullptr);
    EXPECT_EQ(image.GetPalette()->GetEntryCount(), 256);
}

TEST_F(ImageFiles, HigherJpegQualityGivesLargerBaselineFile) {
    CImage image;
    ASSERT_TRUE(image.Create(320, 240, 24, kColorTypeByDepth));
    FillImage(image, GradientPattern(320, 240), 320, 240);
    // White dots on every 7th pixel give the JPEG fine detail, so the quality setting has a
    // visible effect on file size.
    for (int i = 0; i < 320 * 240 / 7; ++i) {
        image.SetPixelRGB(i * 7 % 320, i % 240, 255, 255, 255);
    }
    image.SetJpegQuality(30);
    ASSERT_TRUE(image.SaveAs(File("q30.jpg").string(), kImageTypeNone, FALSE));
    image.SetJpegQuality(90);
    ASSERT_TRUE(image.SaveAs(File("q90.jpg").string(), kImageTypeNone, FALSE));
    EXPECT_LT(fs::file_size(File("q30.jpg")), fs::file_size(File("q90.jpg")));
    for (const char* name : {"q30.jpg", "q90.jpg"}) {
        // Both qualities must still give a plain baseline JPEG of the full size, not an interlaced
        // one.
        EXPECT_EQ(qm::test::MagickIdentify(File(name), "%m %wx%h %[interlace]"),
                  "JPEG 320x240 None");
    }
}

// Appends each block to the vector passed as user data. Returning TRUE lets the writer go on.
BOOL AppendBytes(void* user, const BYTE* buffer, DWORD count) {
    auto* bytes = static_cast<std::vector<char>*>(user);
    bytes->insert(bytes->end(), buffer, buffer + count);
    return TRUE;
}

// Counts its calls and returns TRUE only on the first one, so the writer is refused from the
// second block on.
BOOL RefuseAfterFirstBlock(void* user, const BYTE*, DWORD) {
    return (*static_cast<int*>(user))++ == 0;
}

TEST_F(ImageFiles, JpegThroughACallbackIsTheFileAndAFailingCallbackFailsTheSave) {
    CImage image;
    ASSERT_TRUE(image.Create(320, 240, 24, kColorTypeByDepth));
    std::minstd_rand noise(3);
    // The bytes are filled with noise from a fixed seed, so the file is the same on every run and
    // not trivially small.
    std::generate_n(image.GetBits(), image.GetImageSize(), [&] { return noise() & 0xFF; });
    image.SetJpegQuality(85);
    std::vector<char> bytes;
    ASSERT_TRUE(image.WriteJpeg(AppendBytes, &bytes));
    ASSERT_TRUE(image.SaveAs(File("same.jpg").string(), kImageTypeNone, FALSE));
    // The bytes handed to the callback must be exactly the bytes SaveAs writes to a file.
    EXPECT_EQ(bytes, FileBytes(File("same.jpg")));

    int blocks = 0;
    EXPECT_FALSE(image.WriteJpeg(RefuseAfterFirstBlock, &blocks));
    // A count of 2 means writing stopped at the first refusal and made no further call. The image
    // must still be valid afterwards.
    EXPECT_EQ(blocks, 2);
    EXPECT_TRUE(image.IsValid());
}

// A 16-bit row of 13 pixels is 26 bytes, padded to 28. If the padding were read as pixels, the
// white column would drift across the rows.
TEST_F(ImageFiles, SixteenBitJpegWithOddWidthKeepsItsRowsAligned) {
    CImage image;
    ASSERT_TRUE(image.Create(kWidth, kHeight, 16, kColorTypeByDepth));
    for (int y = 0; y < kHeight; ++y) {
        image.SetPixelRGB(0, y, 255, 255, 255); // a white left column
    }
    image.SetJpegQuality(100);
    ASSERT_TRUE(image.SaveAs(File("odd.jpg").string(), kImageTypeNone, FALSE));
    Pixels read = MagickPixels(File("odd.jpg"));
    for (int y = 0; y < kHeight; ++y) {
        EXPECT_GT(read[static_cast<size_t>(y) * kWidth * 3], 200) << y;
        EXPECT_LT(read[(static_cast<size_t>(y) * kWidth + kWidth - 1) * 3], 60) << y;
    }
}

// Saving under a new name and type updates the image's type and file name but keeps the same pixel
// buffer.
TEST_F(ImageFiles, SavingUnderAnotherTypeHandsOverTheSamePixels) {
    CImage image;
    ASSERT_TRUE(image.Create(kWidth, kHeight, 24, kColorTypeByDepth));
    ASSERT_TRUE(image.SaveAs(File("first.jpg").string(), kImageTypeNone, FALSE));
    EXPECT_EQ(image.GetImageType(), kImageTypeJpg);
    const BYTE* bits = image.GetBits();
    ASSERT_TRUE(image.SaveAs(File("second.bmp").string(), kImageTypeNone, FALSE));
    EXPECT_EQ(image.GetImageType(), kImageTypeBmp);
    EXPECT_EQ(image.GetFileName(), File("second.bmp").string());
    EXPECT_EQ(image.GetBits(), bits);
}

TEST_F(ImageFiles, TypesWithoutImplementationFailToLoadAndSave) {
    CImage image;
    ASSERT_TRUE(image.Create(4, 4, 24, kColorTypeByDepth));
    // ".jpeg" and ".gif" have no writer, so saving fails, the image stays valid and no file is
    // created.
    EXPECT_FALSE(image.SaveAs(File("x.jpeg").string(), kImageTypeNone, FALSE));
    EXPECT_FALSE(image.SaveAs(File("x.gif").string(), kImageTypeNone, FALSE));
    EXPECT_TRUE(image.IsValid());
    EXPECT_FALSE(fs::exists(File("x.jpeg")));

    ASSERT_TRUE(image.SaveAs(File("real.jpg").string(), kImageTypeNone, FALSE));
    fs::copy_file(File("real.jpg"), File("real.jpeg"));
    CImage other;
    // Loading uses the extension only when no type is given. The same JPEG bytes under ".jpeg"
    // load once kImageTypeJpg is passed explicitly.
    EXPECT_FALSE(other.Load(File("real.jpeg").string(), kImageTypeNone));
    EXPECT_TRUE(other.Load(File("real.jpeg").string(), kImageTypeJpg));
}

TEST_F(ImageFiles, EmptyOrMissingFileFailsWithoutTouchingTheImage) {
    std::ofstream(File("empty.bmp")).close();
    CImage image;
    ASSERT_TRUE(image.Create(2, 2, 24, kColorTypeByDepth));
    image.SetPixelRGB(1, 1, 9, 8, 7);
    // Neither an empty file nor a missing one may change the pixels or set the file name.
    EXPECT_FALSE(image.Load(File("empty.bmp").string(), kImageTypeNone));
    EXPECT_FALSE(image.Load(File("missing.png").string(), kImageTypeNone));
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetFileName(), "");
    BYTE r, g, b;
    image.GetPixelRGB(1, 1, r, g, b);
    EXPECT_EQ(r, 9);
}

TEST_F(ImageFiles, BitmapResourceWithoutFileHeaderLoadsFromMemory) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
        BYTE bits[4];
    } resource{};
    // The fields are: a 40-byte header, 3×1 pixels, 1 plane, 1 bit per pixel, no compression, 4
    // image bytes, 2 colours used. The 2 colours used match the two RGBQUAD entries after the
    // header.
    resource.header = {40, 3, 1, 1, 1, BI_RGB, 4, 0, 0, 2, 0};
    // RGBQUAD order is blue, green, red, reserved, so entry 1 reads with red 200.
    resource.colors[1] = RGBQUAD{0, 0, 200, 0};
    // In a 1-bit row the highest bit is the leftmost pixel, so 0x40 sets pixel 1.
    resource.bits[0] = 0x40; // the middle pixel uses entry 1
    qm::ResourceModule module;
    module.Add(qm::ResourceType::Bitmap, 101,
               std::span(reinterpret_cast<const BYTE*>(&resource), sizeof resource));
    CImage image(101, &module);
    ASSERT_TRUE(image.IsValid());
    BYTE r, g, b;
    image.GetPixelRGB(1, 0, r, g, b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(image.GetFileName(), "") << "read where it lies, through no file";
}

// Stands in for a full disk: writes past the limit fail with EFBIG.
class FileSizeLimit {
public:
    // Lowers only the soft file-size limit and ignores SIGXFSZ, so a write past the limit fails
    // instead of ending the process. The destructor restores both, so the limit lasts only as long
    // as this object.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int);
};

TEST_F(ImageFiles, FailedWriteLeavesNoTruncatedPictureAndKeepsTheOldOne) {
    CImage image;
    ASSERT_TRUE(image.Create(200, 200, 24, kColorTypeByDepth));
    std::minstd_rand noise(7); // no format packs noise into the few bytes allowed below
    std::generate_n(image.GetBits(), image.GetImageSize(), [&] { return noise() & 0xFF; });
    image.SetJpegQuality(95);
    for (const char* name : {"full.bmp", "full.jpg", "full.png", "old.jpg"}) {
        SCOPED_TRACE(name);
        // "previous picture" is 16 bytes, which is the size checked after the failed save.
        bool keepsOld = std::string(name) == "old.jpg";
        if (keepsOld) {
            std::ofstream(File(name)) << "previous picture";
        }
        {
            // The limit covers only this SaveAs, so the checks after it can read and stat files
            // freely.
            FileSizeLimit limit(4096);
            EXPECT_FALSE(image.SaveAs(File(name).string(), kImageTypeNone, FALSE));
        }
        // A failed save must leave no file under a new name and the old file untouched, and the
        // image must stay valid at its size.
        EXPECT_EQ(fs::exists(File(name)), keepsOld);
        if (keepsOld) {
            EXPECT_EQ(fs::file_size(File(name)), 16u);
        }
        EXPECT_TRUE(image.IsValid());
        EXPECT_EQ(image.GetWidth(), 200);
    }
    // Nothing else (no temporary file) is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(ImageFiles, SavedPictureGetsTheModeOfAnOrdinaryNewFile) {
    // A mask of 027 takes away group write and all rights for others, so an ordinary new file
    // (0666) gets 0640.
    mode_t saved = umask(027);
    CImage image;
    ASSERT_TRUE(image.Create(4, 4, 24, kColorTypeByDepth));
    bool written = image.SaveAs(File("mode.png").string(), kImageTypeNone, FALSE);
    // The mask is restored before any assertion, so a failed save cannot leave it changed for
    // later tests.
    umask(saved);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(File("mode.png")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ImageFiles, SaveIntoAMissingFolderFails) {
    CImage image;
    ASSERT_TRUE(image.Create(4, 4, 24, kColorTypeByDepth));
    for (const char* name : {"none/a.bmp", "none/a.jpg", "none/a.png"}) {
        // Every format must fail, and none may create the missing folder.
        EXPECT_FALSE(image.SaveAs(File(name).string(), kImageTypeNone, FALSE)) << name;
    }
    EXPECT_FALSE(fs::exists(File("none")));
}

// Writes a 32-bit value little-endian at the given offset, as BMP headers store it.
void PutLe32(std::vector<char>& bytes, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// Writes a 32-bit value big-endian at the given offset, as PNG chunks store it.
void PutBe32(std::vector<char>& bytes, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)));
    }
}

// Where a JPEG marker's segment begins (just after FF xx), or 0.
size_t JpegMarker(const std::vector<char>& bytes, unsigned char marker) {
    // The search starts after the two start bytes, so a found segment begins at offset 4 or later
    // and 0 can mean none.
    for (size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
            static_cast<unsigned char>(bytes[i + 1]) == marker) {
            return i + 2;
        }
    }
    return 0;
}

TEST_F(ImageFiles, DamagedFilesFailCleanlyAndKeepThePicture) {
    using Damage = void (*)(std::vector<char>&);
    struct Case {
        const char* label;
        const char* extension;
        Damage damage;
    };
    // BMP offsets used: 10 holds the pixel offset, 14 the header size, 18 and 22 the width and
    // height, 30 the compression and 46 the colours used. The text case replaces the whole file.
    const Case cases[] = {
        {"empty bitmap", "bmp", [](std::vector<char>& b) { b.clear(); }},
        {"bitmap cut in its pixels", "bmp", [](std::vector<char>& b) { b.resize(b.size() - 9); }},
        {"bitmap cut in its header", "bmp", [](std::vector<char>& b) { b.resize(30); }},
        {"bitmap of huge size", "bmp",
         [](std::vector<char>& b) {
             PutLe32(b, 18, 100000);
             PutLe32(b, 22, 100000);
         }},
        {"bitmap of negative width", "bmp", [](std::vector<char>& b) { PutLe32(b, 18, -13); }},
        {"bitmap with offset past its end", "bmp",
         [](std::vector<char>& b) { PutLe32(b, 10, 0x7FFFFFFF); }},
        {"bitmap with 100000 colours", "bmp", [](std::vector<char>& b) { PutLe32(b, 46, 100000); }},
        {"bitmap with unknown header size", "bmp",
         [](std::vector<char>& b) { PutLe32(b, 14, 64); }},
        {"bitmap with unknown compression", "bmp", [](std::vector<char>& b) { PutLe32(b, 30, 9); }},
        {"text named bitmap", "bmp",
         [](std::vector<char>& b) {
             std::string text = "this is not a picture at all, only some words of text";
             b.assign(text.begin(), text.end());
         }},
        {"JPEG cut in half", "jpg", [](std::vector<char>& b) { b.resize(b.size() / 2); }},
        {"JPEG start marker then zeros", "jpg",
         [](std::vector<char>& b) { std::fill(b.begin() + 2, b.end(), 0); }},
        {"JPEG of huge size", "jpg",
         [](std::vector<char>& b) {
             // After the segment's 2-byte length and 1-byte precision come the height and width.
             // Setting all four bytes to FF makes the picture 65535×65535.
             size_t sof = JpegMarker(b, 0xC0);
             std::fill(b.begin() + sof + 3, b.begin() + sof + 7, static_cast<char>(0xFF));
         }},
        {"PNG cut in half", "png", [](std::vector<char>& b) { b.resize(b.size() / 2); }},
        {"PNG with a damaged chunk", "png", [](std::vector<char>& b) { b[b.size() - 20] ^= 0x55; }},
        {"PNG of huge size", "png",
         [](std::vector<char>& b) {
             // Width and height are at offsets 16 and 20 of the header chunk. Its CRC at 29 covers
             // the 4-byte type and 13 data bytes from offset 12, so it is recomputed and only the
             // size is wrong.
             PutBe32(b, 16, 60000);
             PutBe32(b, 20, 60000);
             PutBe32(b, 29, crc32(0, reinterpret_cast<const Bytef*>(&b[12]), 17));
         }},
        {"PNG with wrong signature", "png", [](std::vector<char>& b) { b[1] = 'X'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string extension = c.extension;
        CImage good;
        ASSERT_TRUE(good.Create(kWidth, kHeight, 24, kColorTypeByDepth));
        FillImage(good, GradientPattern(kWidth, kHeight), kWidth, kHeight);
        fs::path goodFile = File("good." + extension);
        ASSERT_TRUE(good.SaveAs(goodFile.string(), kImageTypeNone, FALSE));

        std::vector<char> bytes = FileBytes(goodFile);
        c.damage(bytes);
        fs::path damaged = File("damaged." + extension);
        WriteBytes(damaged, bytes);

        // The image is first loaded from the good file. A failed Load and a failed LoadFromMemory
        // must both leave those pixels untouched, and building from the damaged file must give an
        // invalid image.
        CImage image(goodFile.string(), kImageTypeNone);
        ASSERT_TRUE(image.IsValid());
        Pixels before = PixelsOf(image);
        EXPECT_FALSE(image.Load(damaged.string(), kImageTypeNone));
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(PixelsOf(image), before);
        EXPECT_FALSE(CImage(damaged.string(), kImageTypeNone).IsValid());
        EXPECT_FALSE(
            image.LoadFromMemory(bytes.data(), bytes.size(), ImageTypeFromExtension(extension)));
        EXPECT_EQ(PixelsOf(image), before);
    }
}

TEST_F(ImageFiles, TopDownBitmapLoadsUpright) {
    CImage image;
    ASSERT_TRUE(image.Create(kWidth, kHeight, 24, kColorTypeByDepth));
    FillImage(image, GradientPattern(kWidth, kHeight), kWidth, kHeight);
    fs::path file = File("topdown.bmp");
    ASSERT_TRUE(image.SaveAs(file.string(), kImageTypeNone, FALSE));
    std::vector<char> bytes = FileBytes(file);
    const size_t stride = static_cast<size_t>(image.GetEffWidth());
    // Bitmap rows are bottom-up in the file, so writing them in reverse order after the 54-byte
    // prefix and negating the height makes a top-down file of the same picture.
    for (int row = 0; row < kHeight; ++row) {
        std::memcpy(&bytes[54 + row * stride], image.GetBits() + (kHeight - 1 - row) * stride,
                    stride);
    }
    PutLe32(bytes, 22, static_cast<std::uint32_t>(-kHeight));
    WriteBytes(file, bytes);
    CImage back(file.string(), kImageTypeNone);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetHeight(), kHeight);
    // The loader must turn the rows back, so the picture reads upright with a positive height.
    EXPECT_EQ(PixelsOf(back), PixelsOf(image));
}

TEST_F(ImageFiles, RunLengthBitmapCutShortFails) {
    fs::path file = MagickFile(PalettePattern(20), "-type Palette", "BMP3", "rle.bmp");
    std::vector<char> bytes = FileBytes(file);
    ASSERT_EQ(bytes[30], 1); // RLE8
    // Cutting 40 bytes leaves the run-length codes unfinished, so loading must fail instead of
    // giving a partly filled picture.
    bytes.resize(bytes.size() - 40);
    WriteBytes(file, bytes);
    EXPECT_FALSE(CImage(file.string(), kImageTypeNone).IsValid());
}

// A run-length bitmap of the given size whose one code ends the picture: every pixel is colour 0.
std::vector<char> EmptyRunLengthBitmap(std::uint32_t width, std::uint32_t height) {
    // The pixels start after the file header, the info header and a 256-entry table: 14+40+1024 =
    // 1078. For 10000×10000 the file is 1078 + 390625 + 16 = 391719 bytes.
    constexpr size_t kBits = 14 + 40 + 256 * 4;
    // The file must be large enough to hold the pixels at the best run-length packing.
    const size_t size = kBits + static_cast<size_t>(width) * height / 256 + 16;
    std::vector<char> bytes(size, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe32(bytes, 2, static_cast<std::uint32_t>(size));
    PutLe32(bytes, 10, kBits);
    PutLe32(bytes, 14, 40);
    PutLe32(bytes, 18, width);
    PutLe32(bytes, 22, height);
    bytes[26] = 1;        // planes
    bytes[28] = 8;        // bits
    bytes[30] = 1;        // RLE8
    // Every other byte is zero, so the first code is the end of the picture and all pixels stay
    // colour 0.
    bytes[kBits + 1] = 1; // 00 01: end of picture
    return bytes;
}

TEST_F(ImageFiles, PicturesOfMoreThanAHundredMillionPixelsAreRefusedBeforeTheirPixels) {
    fs::path bitmap = File("wide.bmp");
    WriteBytes(bitmap, EmptyRunLengthBitmap(10000, 10000));
    // 10000×10000 is exactly 100 million pixels and is accepted. One more column is refused.
    CImage atTheLimit(bitmap.string(), kImageTypeNone);
    EXPECT_TRUE(atTheLimit.IsValid());
    WriteBytes(bitmap, EmptyRunLengthBitmap(10001, 10000));
    EXPECT_FALSE(CImage(bitmap.string(), kImageTypeNone).IsValid());

    CImage small;
    ASSERT_TRUE(small.Create(kWidth, kHeight, 24, kColorTypeByDepth));
    FillImage(small, GradientPattern(kWidth, kHeight), kWidth, kHeight);
    ASSERT_TRUE(small.SaveAs(File("small.jpg").string(), kImageTypeNone, FALSE));
    ASSERT_TRUE(small.SaveAs(File("small.png").string(), kImageTypeNone, FALSE));
    struct Case {
        const char* label;
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case cases[] = {
        {"JPEG one column too wide", "small.jpg", 10001, 10000},
        {"JPEG of 16000 by 16000", "small.jpg", 16000, 16000},
        {"PNG one row too high", "small.png", 10000, 10001},
        {"PNG of 16000 by 16000", "small.png", 16000, 16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<char> bytes = FileBytes(File(c.name));
        if (std::string(c.name).ends_with(".jpg")) {
            size_t sof = JpegMarker(bytes, 0xC0);
            ASSERT_NE(sof, 0u);
            // The JPEG height and width are stored big-endian in bytes 3 to 6 of the frame
            // segment, and only those bytes are changed.
            bytes[sof + 3] = static_cast<char>(c.height >> 8);
            bytes[sof + 4] = static_cast<char>(c.height);
            bytes[sof + 5] = static_cast<char>(c.width >> 8);
            bytes[sof + 6] = static_cast<char>(c.width);
        } else {
            PutBe32(bytes, 16, c.width);
            PutBe32(bytes, 20, c.height);
            PutBe32(bytes, 29, crc32(0, reinterpret_cast<const Bytef*>(&bytes[12]), 17));
        }
        fs::path file = File(std::string("huge") + fs::path(c.name).extension().string());
        WriteBytes(file, bytes);
        // The readers leave a partly filled DIB behind only once they have made one.
        CImageImpl pixels;
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        // The readers are called directly on the stream, so HasDib can show that the size was
        // refused before any pixel memory was made.
        BOOL read = file.extension() == ".jpg" ? ReadJpeg(stream, pixels) : ReadPng(stream, pixels);
        std::fclose(stream);
        EXPECT_FALSE(read);
        EXPECT_FALSE(pixels.HasDib());
        EXPECT_FALSE(CImage(file.string(), kImageTypeNone).IsValid());
    }
}

} // namespace
