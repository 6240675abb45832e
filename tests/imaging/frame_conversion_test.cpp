/*
 * Checks RotateMirrorImage, which turns, mirrors and line-doubles a raw bottom-up frame into a
 * CImage, and ResampleImage, which scales one. Frame builds a BI_RGB header with a 256-entry
 * colour table and 32-bit-padded rows, and Coded fills every pixel with its own position. Convert
 * hands the header, bits and flags to RotateMirrorImage, optionally with an image to reuse.
 * PixelAt and FramePixelAt read raw pixel bytes from a result and from the source through the same
 * CImage calls, so positions can be compared directly. The flags' low two bits count quarter
 * turns. kFrameMirrored and kFrameInterlaceFilter add to them.
 */
#include "imaging/frame_conversion.h"
#include "imaging/frame_conversion_kernels.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A raw frame as image sources hand it over: header, colour table, bottom-up padded rows.
struct Frame {
    Frame(int width, int height, int depth) {
        // The positive height marks a bottom-up frame.
        info.header = {40, width, height, 1, static_cast<WORD>(depth), BI_RGB, 0, 0, 0, 0, 0};
        // Bits per row are rounded up to a multiple of 32. For example, 13 pixels at 24 bits is
        // 312 bits, giving (312 + 31) / 32 × 4 = 40 bytes, one byte of padding after 39.
        stride = static_cast<size_t>((width * depth + 31) / 32 * 4);
        info.header.biSizeImage = static_cast<DWORD>(stride * height);
        bits.assign(stride * height, 0);
        for (int i = 0; i < 256; ++i) {
            // RGBQUAD holds blue, green, red, so entry i is red 7, green 255 − i and blue i. Every
            // index thus has its own colour.
            info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
        }
    }

    // Every pixel tells where it lies: index (x + 3y) for palette depths, else x and y in the
    // bytes.
    static Frame Coded(int width, int height, int depth) {
        Frame frame(width, height, depth);
        CImage writer;
        writer.Create(width, height, depth, kColorTypeByDepth);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (depth <= 8) {
                    // For example, at depth 1, pixel (2, 1) gets (2 + 3) % 2 = 1.
                    writer.SetPixelIndex(x, y, (x + 3 * y) % (1 << depth));
                } else if (depth == 16) {
                    BYTE* p = writer.GetBits() + y * writer.GetEffWidth() + 2 * x;
                    p[0] = static_cast<BYTE>(x);
                    p[1] = static_cast<BYTE>(y);
                } else {
                    BYTE* p = writer.GetBits() + y * writer.GetEffWidth() + depth / 8 * x;
                    p[0] = static_cast<BYTE>(x);
                    // Two bytes of x allow widths past 255, as in the 320- and 640-wide tests.
                    p[1] = static_cast<BYTE>(x >> 8);
                    p[2] = static_cast<BYTE>(y);
                }
            }
        }
        // The copy assumes the CImage rows have the same padded length as the frame's stride.
        std::memcpy(frame.bits.data(), writer.GetBits(), frame.bits.size());
        return frame;
    }

    std::unique_ptr<CImage> Convert(int flags, std::unique_ptr<CImage> image = nullptr) const {
        // A supplied image may be reused for the result. At 807 the result with the same format is
        // the same object.
        return RotateMirrorImage(info.header, bits.data(), bits.size(), flags, std::move(image));
    }

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    size_t stride;
    std::vector<BYTE> bits;
};

// The raw bytes of one pixel, whatever the depth (1 and 4 bits as the index).
std::vector<int> PixelAt(const CImage& image, int x, int y) {
    int depth = image.GetDepth();
    if (depth <= 8) {
        return {image.GetPixelIndex(x, y)};
    }
    // Pixels are read from memory rows, so y = 0 is the bottom row of the bottom-up picture.
    const BYTE* p = image.GetBits() + y * image.GetEffWidth() + depth / 8 * x;
    return std::vector<int>(p, p + depth / 8);
}

std::vector<int> FramePixelAt(const Frame& frame, int x, int y) {
    // Reading the source through a CImage made from its header applies the same layout and palette
    // rules as the result.
    CImage image(&frame.info.header);
    std::memcpy(image.GetBits(), frame.bits.data(), frame.bits.size());
    return PixelAt(image, x, y);
}

TEST(RotateMirrorImage, QuarterTurnPutsTheBottomRightPixelAtTheBottomLeft) {
    Frame frame = Frame::Coded(320, 240, 24);
    auto image = frame.Convert(1);
    ASSERT_TRUE(image);
    // A quarter turn swaps the sizes, so 320 × 240 becomes 240 × 320.
    EXPECT_EQ(image->GetWidth(), 240);
    EXPECT_EQ(image->GetHeight(), 320);
    EXPECT_EQ(PixelAt(*image, 0, 0), FramePixelAt(frame, 319, 0));
    EXPECT_EQ(PixelAt(*image, 0, 319), FramePixelAt(frame, 0, 0));
    EXPECT_EQ(PixelAt(*image, 239, 0), FramePixelAt(frame, 319, 239));
}

TEST(RotateMirrorImage, HalfTurnMirroredFlipsRowsAndQuarterTurnMirroredTransposes) {
    // Every depth is checked, including the sub-byte ones, where pixels share bytes.
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        Frame frame = Frame::Coded(13, 7, depth);
        // Mirrored half turn: result (x, y) is source (x, 6 − y), a flip of the rows.
        auto flipped = frame.Convert(2 | kFrameMirrored);
        // Mirrored quarter turn: result (y, x) is source (x, y), a transpose.
        auto transposed = frame.Convert(1 | kFrameMirrored);
        ASSERT_TRUE(flipped && transposed);
        ASSERT_EQ(transposed->GetWidth(), 7);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 13; ++x) {
                ASSERT_EQ(PixelAt(*flipped, x, y), FramePixelAt(frame, x, 6 - y)) << x << "," << y;
                ASSERT_EQ(PixelAt(*transposed, y, x), FramePixelAt(frame, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(RotateMirrorImage, EveryTurnUndoneByItsOppositeGivesTheFrameBack) {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        for (int flags : {0, 1, 2, 3, kFrameMirrored, 1 | kFrameMirrored}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " flags " << flags);
            Frame frame = Frame::Coded(13, 7, depth);
            auto turned = frame.Convert(flags);
            ASSERT_TRUE(turned);
            // The turned bits are copied into a frame of the turned size, which assumes the CImage
            // rows match the frame's padding.
            Frame middle(turned->GetWidth(), turned->GetHeight(), depth);
            std::memcpy(middle.bits.data(), turned->GetBits(), middle.bits.size());
            // A plain turn of t quarters is undone by (4 − t) % 4, so 1 and 3 undo each other and
            // 2 undoes itself. Each mirrored flag combination is treated as its own inverse.
            int undo = (flags & kFrameMirrored) ? flags : (4 - (flags & 3)) % 4;
            auto back = middle.Convert(undo);
            ASSERT_TRUE(back);
            EXPECT_EQ(std::vector<BYTE>(back->GetBits(), back->GetBits() + frame.bits.size()),
                      frame.bits);
        }
    }
}

// The vector kernel turns 8 × 4 blocks and leaves the rest to single pixels: sizes that are not
// multiples of 4 or of a tile, the last pixels of unpadded rows (which a 16-byte load would pass)
// and short frames must all come out as the portable kernel makes them, padding and kept rows
// included. The frame is copied to exactly its length, so AddressSanitizer sees any read past it.
TEST(RotateMirrorImage, VectorQuarterTurnMatchesThePortableOne) {
    if (!HasQuarterTurnVector()) {
        GTEST_SKIP() << "the processor has no AVX2";
    }
    for (auto [width, height] : {std::pair{1, 1}, std::pair{3, 5}, std::pair{4, 4}, std::pair{5, 9},
                                 std::pair{8, 7}, std::pair{13, 17}, std::pair{16, 260},
                                 std::pair{21, 33}, std::pair{36, 300}, std::pair{37, 515}}) {
        Frame frame = Frame::Coded(width, height, 24);
        // The reused image starts as the inverted frame, so any byte a kernel leaves unwritten
        // differs from the bytes it wrote.
        Frame previous = frame;
        for (BYTE& byte : previous.bits) {
            byte = static_cast<BYTE>(~byte);
        }
        for (int flags : {1, 3, 1 | kFrameMirrored, 3 | kFrameMirrored}) {
            // All rows, then a short frame of just over half the rows.
            for (int rows : {height, height / 2 + 1}) {
                SCOPED_TRACE(testing::Message()
                             << width << "x" << height << " flags " << flags << " rows " << rows);
                const std::vector<BYTE> bits(frame.bits.begin(),
                                             frame.bits.begin() + frame.stride * rows);
                std::vector<BYTE> results[2];
                for (auto kernel : {QuarterTurnKernel::Portable, QuarterTurnKernel::Vector}) {
                    auto image = RotateMirrorImage(frame.info.header, bits.data(), bits.size(),
                                                   flags, previous.Convert(flags), kernel);
                    ASSERT_TRUE(image);
                    // Index 0 holds the portable result and index 1 the vector one.
                    results[kernel == QuarterTurnKernel::Vector].assign(
                        image->GetBits(), image->GetBits() + image->GetImageSize());
                }
                ASSERT_EQ(results[1], results[0]);
            }
        }
    }
}

TEST(RotateMirrorImage, InterlaceFilterRepeatsEvenLinesAndKeepsAnOddLastLine) {
    Frame frame = Frame::Coded(6, 5, 24);
    auto image = frame.Convert(kFrameInterlaceFilter);
    ASSERT_TRUE(image);
    for (int y = 0; y < 5; ++y) {
        // Row y takes row y − y % 2. Rows 0–1 show row 0 and 2–3 show row 2, and the odd last row
        // 4 keeps its own pixels.
        EXPECT_EQ(PixelAt(*image, 4, y), FramePixelAt(frame, 4, y - y % 2)) << y;
    }
    // After a quarter turn the even line is an even column of the result.
    auto turned = frame.Convert(1 | kFrameInterlaceFilter);
    ASSERT_TRUE(turned);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(PixelAt(*turned, c, 0), FramePixelAt(frame, 5, c - c % 2)) << c;
    }
}

TEST(RotateMirrorImage, SameFormatReusesTheImageAndAnotherDepthReplacesIt) {
    Frame first = Frame::Coded(16, 8, 24);
    auto image = first.Convert(0);
    ASSERT_TRUE(image);
    const CImage* object = image.get();
    const BYTE* bits = image->GetBits();
    Frame second = Frame::Coded(16, 8, 24);
    second.bits[0] = 99;
    image = second.Convert(0, std::move(image));
    EXPECT_EQ(image.get(), object);
    // The same 16 × 8 × 24 format keeps both the object and its pixel buffer, and the new bytes
    // are written into them.
    EXPECT_EQ(image->GetBits(), bits);
    EXPECT_EQ(image->GetBits()[0], 99);

    Frame grey = Frame::Coded(16, 8, 8);
    // A different depth gives an 8-bit image in place of the 24-bit one.
    image = grey.Convert(0, std::move(image));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetDepth(), 8);
    EXPECT_EQ(image->GetColorType(), 3);
    BYTE r, g, b;
    image->GetPixelRGB(1, 0, r, g, b);
    // Coded puts index 1 at (1, 0), so the pixel must have palette entry 1's colour: red 7, green
    // 254, blue 1.
    EXPECT_EQ(std::tie(r, g, b), std::tie(grey.info.colors[1].rgbRed, grey.info.colors[1].rgbGreen,
                                          grey.info.colors[1].rgbBlue));
}

// The frame buffer is exactly as long as the length given, so AddressSanitizer sees any read
// past it.
TEST(RotateMirrorImage, ShortFrameIsNeverReadPastItsEndAndMissingRowsKeepThePicture) {
    for (int flags : {0, 1, 2, 3, kFrameMirrored, kFrameInterlaceFilter, 1 | kFrameInterlaceFilter,
                      3 | kFrameMirrored | kFrameInterlaceFilter}) {
        SCOPED_TRACE(flags);
        Frame full = Frame::Coded(12, 9, 24);
        auto image = full.Convert(flags);
        ASSERT_TRUE(image);
        std::vector<BYTE> before(image->GetBits(), image->GetBits() + image->GetImageSize());

        // With 12 pixels at 24 bits the stride is 36, so 4 rows plus 5 bytes is 149 bytes. Row 4
        // arrives only in part.
        const size_t length = full.stride * 4 + 5;
        std::vector<BYTE> shortBits(length, 0xEE);
        // The image from the full frame is passed back, so pixels the short frame lacks keep the
        // full frame's values.
        image =
            RotateMirrorImage(full.info.header, shortBits.data(), length, flags, std::move(image));
        ASSERT_TRUE(image);
        std::vector<BYTE> after(image->GetBits(), image->GetBits() + image->GetImageSize());
        if (flags == 0) {
            // One block copy of the bytes there are.
            EXPECT_EQ(std::vector<BYTE>(after.begin(), after.begin() + length), shortBits);
            EXPECT_TRUE(std::equal(after.begin() + length, after.end(), before.begin() + length));
            continue;
        }
        // Each pixel of the coded frame names its source row in its third byte: rows 0-3 came
        // with the short frame, the others keep the previous picture.
        const size_t stride = static_cast<size_t>(image->GetEffWidth());
        for (int y = 0; y < image->GetHeight(); ++y) {
            for (int x = 0; x < image->GetWidth(); ++x) {
                size_t at = y * stride + 3 * x;
                // The third byte is the source row, so only rows 0–3 count as arrived. The five
                // bytes of row 4 are not used when turning or filtering.
                bool arrived = before[at + 2] < 4;
                ASSERT_EQ(after[at], arrived ? 0xEE : before[at]) << x << "," << y;
                ASSERT_EQ(after[at + 2], arrived ? 0xEE : before[at + 2]) << x << "," << y;
            }
        }
    }
}

TEST(RotateMirrorImage, LongFrameIsCutAtTheImageSize) {
    Frame frame = Frame::Coded(8, 4, 24);
    std::vector<BYTE> longBits = frame.bits;
    // Two frames' length of 0xAB follows the real bytes, and none of it may reach the image.
    longBits.resize(frame.bits.size() * 3, 0xAB);
    auto image = RotateMirrorImage(frame.info.header, longBits.data(), longBits.size(), 0, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(std::vector<BYTE>(image->GetBits(), image->GetBits() + image->GetImageSize()),
              frame.bits);
}

TEST(RotateMirrorImage, UnusableHeaderGivesNoImage) {
    Frame frame(8, 4, 24);
    // A 12-bit depth yields no image, even when an image is supplied for reuse.
    frame.info.header.biBitCount = 12;
    EXPECT_EQ(frame.Convert(0, std::make_unique<CImage>()), nullptr);
    frame.info.header.biBitCount = 24;
    // A negative height, a top-down frame, yields no image either.
    frame.info.header.biHeight = -4;
    EXPECT_EQ(frame.Convert(0), nullptr);
}

TEST(ResampleImage, OwnSizeReturnsTheSameObject) {
    auto image = std::make_unique<CImage>();
    ASSERT_TRUE(image->Create(10, 10, 24, kColorTypeByDepth));
    const CImage* object = image.get();
    EXPECT_EQ(ResampleImage(std::move(image), 10, 10).get(), object);
    // A null image gives null back.
    EXPECT_EQ(ResampleImage(nullptr, 10, 10), nullptr);
}

TEST(ResampleImage, HalvingTakesEverySecondPixelFromTheOrigin) {
    for (int depth : {8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        Frame frame = Frame::Coded(640, 480, depth);
        auto source = frame.Convert(0);
        // The source is copied first because ResampleImage consumes it.
        auto copy = std::make_unique<CImage>(*source);
        auto scaled = ResampleImage(std::move(source), 320, 240);
        ASSERT_TRUE(scaled);
        // Every input depth comes out as 24 bits.
        EXPECT_EQ(scaled->GetDepth(), 24);
        EXPECT_EQ(scaled->GetWidth(), 320);
        for (auto [x, y] :
             {std::pair{0, 0}, std::pair{1, 0}, std::pair{319, 239}, std::pair{100, 57}}) {
            BYTE r1, g1, b1, r2, g2, b2;
            // Halving takes pixel (2x, 2y), so (319, 239) comes from (638, 478).
            copy->GetPixelRGB(2 * x, 2 * y, r1, g1, b1);
            scaled->GetPixelRGB(x, y, r2, g2, b2);
            EXPECT_EQ(std::tie(r1, g1, b1), std::tie(r2, g2, b2)) << x << "," << y;
        }
    }
}

// The direct path for 24-bit images must give what the per-pixel path gives (32-bit images).
TEST(ResampleImage, DirectPathMatchesThePixelPath) {
    Frame frame = Frame::Coded(37, 23, 24);
    auto direct = frame.Convert(0);
    auto wide = std::make_unique<CImage>();
    // The 32-bit copy holds the same colours, so only the path through ResampleImage differs.
    wide->Create(37, 23, 32, kColorTypeByDepth);
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            BYTE r, g, b;
            direct->GetPixelRGB(x, y, r, g, b);
            wide->SetPixelRGB(x, y, r, g, b);
        }
    }
    // 37 × 23 to 50 × 11 widens one side and shrinks the other, and both results must match byte
    // for byte.
    auto a = ResampleImage(std::move(direct), 50, 11);
    auto b = ResampleImage(std::move(wide), 50, 11);
    EXPECT_EQ(std::vector<BYTE>(a->GetBits(), a->GetBits() + a->GetImageSize()),
              std::vector<BYTE>(b->GetBits(), b->GetBits() + b->GetImageSize()));
}

} // namespace
