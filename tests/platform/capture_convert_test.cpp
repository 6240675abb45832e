#include "platform/capture/capture_format.h"
#include "platform/capture/jpeg_huffman_tables.h"
#include "platform/child_process.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace std::chrono_literals;

std::vector<BYTE> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunFfmpeg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"ffmpeg", "-v", "error", "-y"});
    const qm::ChildOutcome outcome = qm::RunChildProcess(arguments, "", 60s);
    ASSERT_TRUE(outcome.ExitedWith(0)) << outcome.errors;
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// ffmpeg's test source at any size: it draws only even sizes, so it is scaled to odd ones.
std::string TestSource(int width, int height) {
    return "testsrc2=size=320x240:rate=1,format=rgb24,scale=" + std::to_string(width) + ":" +
           std::to_string(height);
}

// One frame of ffmpeg's test source in a raw pixel format.
std::filesystem::path MakeSourceFrame(const qm::test::TempDir& folder, int width, int height,
                                      const std::string& pixelFormat) {
    const std::filesystem::path file = folder / (pixelFormat + ".raw");
    RunFfmpeg({"-f", "lavfi", "-i", TestSource(width, height), "-frames:v", "1", "-pix_fmt",
               pixelFormat, "-f", "rawvideo", file.string()});
    return file;
}

// ffmpeg's own top-down bgr24 rendering of a file it reads with the given input options.
std::vector<BYTE> FfmpegBgr(const qm::test::TempDir& folder, std::vector<std::string> input) {
    const std::filesystem::path file = folder / "reference.bgr";
    // Nearest chroma, as the converters and swscale's own unscaled path take it: odd widths
    // would otherwise send swscale through its interpolating scaler.
    input.insert(input.end(), {"-sws_flags", "neighbor+full_chroma_int", "-pix_fmt", "bgr24", "-f",
                               "rawvideo", file.string()});
    RunFfmpeg(input);
    return ReadFile(file);
}

// Inserts padding after every line of a packed raw frame, as a device with a larger
// bytesperline sends it.
std::vector<BYTE> PadLines(const std::vector<BYTE>& packed, std::size_t lineBytes,
                           std::size_t padding) {
    std::vector<BYTE> padded;
    for (std::size_t offset = 0; offset < packed.size(); offset += lineBytes) {
        padded.insert(padded.end(), packed.begin() + static_cast<long>(offset),
                      packed.begin() + static_cast<long>(offset + lineBytes));
        padded.insert(padded.end(), padding, 0xA5);
    }
    return padded;
}

struct Difference {
    double mean = 0;
    int maximum = 0;
};

// Compares a bottom-up 24-bit DIB with the first width pixels of top-down packed bgr24 rows of
// referenceWidth pixels.
Difference Compare(const std::vector<BYTE>& dib, const std::vector<BYTE>& reference, int width,
                   int height, int referenceWidth) {
    Difference difference;
    EXPECT_EQ(reference.size(), static_cast<std::size_t>(referenceWidth) * height * 3);
    if (reference.size() < static_cast<std::size_t>(referenceWidth) * height * 3) {
        difference.maximum = 256;
        return difference;
    }
    const std::uint32_t stride = DibStride24(width);
    long total = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            const int ours = dib[static_cast<std::size_t>(height - 1 - y) * stride + x];
            const int theirs = reference[static_cast<std::size_t>(y) * referenceWidth * 3 + x];
            const int delta = std::abs(ours - theirs);
            total += delta;
            difference.maximum = std::max(difference.maximum, delta);
        }
    }
    difference.mean = static_cast<double>(total) / (static_cast<double>(width) * height * 3);
    return difference;
}

std::vector<BYTE> Convert(std::uint32_t pixelFormat, int width, int height,
                          std::uint32_t bytesPerLine, const std::vector<BYTE>& raw) {
    CFrameConverter converter;
    CCaptureFormat format{pixelFormat, width, height, bytesPerLine, 0};
    EXPECT_TRUE(converter.SetFormat(format));
    std::vector<BYTE> dib(converter.GetDibSize(), 0);
    EXPECT_TRUE(converter.Convert(raw.data(), raw.size(), dib.data()));
    EXPECT_EQ(converter.GetHeader().biBitCount, 24);
    EXPECT_EQ(converter.GetHeader().biHeight, height);
    return dib;
}

// A frame of width × height in ffmpeg's format, its lines padded, converted as a frame of
// shownWidth pixels. swscale takes odd widths through a path that samples chroma its own way,
// so an odd width is judged as the first pixels of an even-width frame: the device sends whole
// pixel pairs and bytesperline covers the pair.
struct RawCase {
    const char* ffmpegFormat;
    std::uint32_t pixelFormat;
    int width;
    int height;
    std::size_t padding;
    int shownWidth;
    double meanTolerance;
    int maximumTolerance;
};

void PrintTo(const RawCase& c, std::ostream* out) {
    *out << c.ffmpegFormat << ' ' << c.width << 'x' << c.height << " padded by " << c.padding
         << " shown " << c.shownWidth << " wide";
}

class RawFrames : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawFrames, MatchFfmpegsBgrRendering) {
    const RawCase& c = GetParam();
    qm::test::TempDir folder;
    const std::filesystem::path source = MakeSourceFrame(folder, c.width, c.height, c.ffmpegFormat);
    const std::vector<BYTE> packed = ReadFile(source);
    const std::size_t lineBytes = packed.size() / static_cast<std::size_t>(c.height);
    const std::vector<BYTE> raw = c.padding ? PadLines(packed, lineBytes, c.padding) : packed;
    const std::vector<BYTE> reference =
        FfmpegBgr(folder, {"-f", "rawvideo", "-pix_fmt", c.ffmpegFormat, "-s",
                           SizeText(c.width, c.height), "-i", source.string()});
    const auto bytesPerLine = static_cast<std::uint32_t>(
        c.padding || c.shownWidth != c.width ? lineBytes + c.padding : 0);
    const std::vector<BYTE> dib = Convert(c.pixelFormat, c.shownWidth, c.height, bytesPerLine, raw);
    const Difference difference = Compare(dib, reference, c.shownWidth, c.height, c.width);
    EXPECT_LE(difference.mean, c.meanTolerance);
    EXPECT_LE(difference.maximum, c.maximumTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    CaptureConvert, RawFrames,
    ::testing::Values(RawCase{"yuyv422", kPixelFormatYuyv, 320, 240, 0, 320, 1.5, 8},
                      RawCase{"yuyv422", kPixelFormatYuyv, 162, 121, 0, 161, 1.5, 8},
                      RawCase{"yuyv422", kPixelFormatYuyv, 320, 240, 64, 320, 1.5, 8},
                      RawCase{"yuyv422", kPixelFormatYuyv, 162, 121, 36, 161, 1.5, 8},
                      RawCase{"rgb24", kPixelFormatRgb24, 161, 121, 0, 161, 0, 0},
                      RawCase{"rgb24", kPixelFormatRgb24, 320, 240, 12, 320, 0, 0},
                      RawCase{"bgr24", kPixelFormatBgr24, 161, 120, 5, 161, 0, 0}));

// Removes every Huffman table segment, as cameras that rely on the standard tables send frames.
std::vector<BYTE> StripHuffmanTables(const std::vector<BYTE>& jpeg) {
    std::vector<BYTE> stripped(jpeg.begin(), jpeg.begin() + 2);
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const BYTE marker = jpeg[pos + 1];
        if (marker == 0xDA) {
            break;
        }
        const std::size_t length = (static_cast<std::size_t>(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
        if (marker != 0xC4) {
            stripped.insert(stripped.end(), jpeg.begin() + static_cast<long>(pos),
                            jpeg.begin() + static_cast<long>(pos + 2 + length));
        }
        pos += 2 + length;
    }
    stripped.insert(stripped.end(), jpeg.begin() + static_cast<long>(pos), jpeg.end());
    return stripped;
}

// ImageMagick's decoding of a JPEG file as top-down bgr24 rows.
std::vector<BYTE> MagickBgr(const std::filesystem::path& file) {
    const std::filesystem::path decoded = file.string() + ".bgr";
    const qm::ChildOutcome outcome = qm::RunChildProcess(
        {"convert", file.string(), "-depth", "8", "bgr:" + decoded.string()}, "", 60s);
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.errors;
    return ReadFile(decoded);
}

class JpegFrames : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(JpegFrames, MatchImageMagickWithAndWithoutHuffmanTables) {
    const auto [width, height] = GetParam();
    qm::test::TempDir folder;
    const std::filesystem::path file = folder / "frame.jpg";
    RunFfmpeg({"-f", "lavfi", "-i", TestSource(width, height), "-frames:v", "1", "-pix_fmt",
               "yuvj422p", "-c:v", "mjpeg", "-huffman", "default", "-q:v", "3", "-f", "mjpeg",
               file.string()});
    const std::vector<BYTE> jpeg = ReadFile(file);
    const std::vector<BYTE> reference = MagickBgr(file);

    const std::vector<BYTE> dib = Convert(kPixelFormatMjpeg, width, height, 0, jpeg);
    const Difference difference = Compare(dib, reference, width, height, width);
    EXPECT_LE(difference.mean, 1.0);

    const std::vector<BYTE> withoutTables = StripHuffmanTables(jpeg);
    ASSERT_LT(withoutTables.size(), jpeg.size());
    EXPECT_EQ(Convert(kPixelFormatMjpeg, width, height, 0, withoutTables), dib);
}

INSTANTIATE_TEST_SUITE_P(CaptureConvert, JpegFrames,
                         ::testing::Values(std::pair{320, 240}, std::pair{161, 121}));

TEST(CaptureConvert, BadFramesAreRefusedWithoutReadingPastThem) {
    CFrameConverter converter;
    ASSERT_TRUE(converter.SetFormat({kPixelFormatYuyv, 64, 48, 0, 0}));
    std::vector<BYTE> dib(converter.GetDibSize());
    const std::vector<BYTE> shortFrame(64 * 2 * 48 - 1, 0x80);
    EXPECT_FALSE(converter.Convert(shortFrame.data(), shortFrame.size(), dib.data()));

    // Damaged, truncated to nothing, or of another size than the format says.
    ASSERT_TRUE(converter.SetFormat({kPixelFormatMjpeg, 64, 48, 0, 0}));
    const std::vector<BYTE> garbage(500, 0x3C);
    EXPECT_FALSE(converter.Convert(garbage.data(), garbage.size(), dib.data()));
    const BYTE startOnly[] = {0xFF, 0xD8};
    EXPECT_FALSE(converter.Convert(startOnly, sizeof startOnly, dib.data()));
    qm::test::TempDir folder;
    const std::filesystem::path file = folder / "other.jpg";
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=1", "-frames:v", "1", "-f", "mjpeg",
               file.string()});
    const std::vector<BYTE> otherSize = ReadFile(file);
    EXPECT_FALSE(converter.Convert(otherSize.data(), otherSize.size(), dib.data()));
}

TEST(CaptureConvert, AbsurdFormatsAreRefused) {
    CFrameConverter converter;
    EXPECT_FALSE(converter.SetFormat({kPixelFormatYuyv, 0, 48, 0, 0}));
    EXPECT_FALSE(converter.SetFormat({kPixelFormatYuyv, 64, 100000, 0, 0}));
    EXPECT_FALSE(converter.SetFormat({kPixelFormatYuyv, 64, 48, 100, 0})); // line too short
    EXPECT_FALSE(converter.SetFormat({MakeFourCc('Y', 'U', '1', '2'), 64, 48, 0, 0}));
}

} // namespace
