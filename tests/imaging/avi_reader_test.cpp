/*
 * Checks that CAviReader reads recordings made by CAviWriter with DIB or MJPG, files made by
 * ffmpeg, and damaged copies of a recording. Each read is compared with the probe helper's packet
 * times and with the decode helpers' pixels and sound. ReadAll walks every frame position and
 * sorts it into picture, empty or failed. The damage test patches a good recording at offsets it
 * finds by searching for chunk names, writing the new values with PutLe32.
 */
#include "imaging/avi_container.h"
#include "imaging/avi_reader.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/registry_profile.h"
#include "support/avi_probe.h"
#include "support/image_pixels.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

constexpr DWORD kMjpg = qm::MakeFourCC('M', 'J', 'P', 'G');
constexpr DWORD kDib = qm::MakeFourCC('D', 'I', 'B', ' ');

// Red rises across the picture and green down it, while blue is a fixed shade, so frames made with
// different shades differ; for a width of 48, x=47 gives red 249.
std::unique_ptr<CImage> MakePicture(int width, int height, int shade) {
    auto image = std::make_unique<CImage>();
    image->Create(width, height, 24, -1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->SetPixelRGB(x, y, static_cast<BYTE>(x * 255 / width),
                               static_cast<BYTE>(y * 255 / height), static_cast<BYTE>(shade));
        }
    }
    return image;
}

double MeanDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    // Mismatched or empty inputs return 255, the largest possible byte difference, so every
    // tolerance used here rejects them.
    if (a.size() != b.size() || a.empty()) {
        return 255;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(a[i] - b[i]);
    }
    return sum / static_cast<double>(a.size());
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes value little-endian starting at offset at. The caller must keep at plus 4 within the
// string, since operator[] does no bounds check.
void PutLe32(std::string& bytes, size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

struct ReadResult {
    std::vector<std::uint64_t> times; // of the frames holding a picture
    // Top-down BGR pixels, one entry per picture, in the same order as times.
    std::vector<std::vector<BYTE>> frames;
    // Positions whose picture could not be decoded.
    int failed = 0;
};

// The same image holder is passed for every position, so an empty position leaves it holding the
// previous picture. Only Picture results are recorded.
ReadResult ReadAll(CAviReader& reader) {
    ReadResult result;
    std::unique_ptr<CImage> image;
    for (size_t i = 0; i < reader.GetFrameCount(); ++i) {
        switch (reader.ReadFrame(i, image)) {
        case CAviReader::Frame::Picture:
            result.times.push_back(reader.GetFrameTime(i));
            result.frames.push_back(qm::test::TopDownBgr(*image));
            break;
        case CAviReader::Frame::Empty:
            break;
        case CAviReader::Frame::Failed:
            ++result.failed;
            break;
        }
    }
    return result;
}

std::vector<std::uint64_t> ProbeTimesMs(const std::string& file) {
    std::vector<std::uint64_t> times;
    for (double seconds : qm::test::PacketTimes(qm::test::ProbeAvi(file), 0)) {
        // Rounds to the nearest millisecond, so a probe value like 0.39999 seconds still gives
        // 400.
        times.push_back(static_cast<std::uint64_t>(seconds * 1000 + 0.5));
    }
    return times;
}

class AviReaderTest : public testing::Test {
protected:
    // Record stores its compression choice under this key.
    void SetUp() override { qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere"); }

    // Our recorder's file: frames at irregular times, so some positions stay empty.
    std::string Record(DWORD handler, const std::string& name, bool withSound = false) {
        // The codec choice is stored before the writer is built, and the DIB and MJPG runs differ
        // only in this stored handler.
        AVICOMPRESSOPTIONS options = qm::DefaultAviCompressOptions();
        options.fccHandler = handler;
        options.dwQuality = 9000;
        EXPECT_TRUE(qm::WriteAviCompression(options));
        const std::string path = File(name);
        CAviWriter writer(path, nullptr, 10, 48, 32);
        // At 10 frames a second, the times 0, 100, 400, 500 and 900 ms land on positions 0, 1, 4,
        // 5 and 9. The file therefore has 10 positions, and 2, 3, 6, 7 and 8 stay empty.
        const DWORD times[] = {0, 100, 400, 500, 900};
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(writer.AddImage(MakePicture(48, 32, i * 50).get(), times[i]));
        }
        if (withSound) {
            // Mono 16-bit sound at 8000 Hz is 16000 bytes a second, so the 1600 bytes, added in
            // two 800-byte calls, make a tenth of a second.
            WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
            m_sound.clear();
            for (int i = 0; i < 1600; ++i) {
                m_sound.push_back(static_cast<BYTE>(i * 3));
            }
            EXPECT_TRUE(writer.AddAudio(&format, m_sound.data(), 800));
            EXPECT_TRUE(writer.AddAudio(&format, m_sound.data() + 800, 800));
        }
        // The writer is destroyed on return, before the file is opened for reading, so the file
        // must be complete by then.
        EXPECT_TRUE(writer.IsOK());
        return path;
    }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    qm::test::TempDir m_dir;
    std::vector<BYTE> m_sound;
};

TEST_F(AviReaderTest, ReadsOurRecordingsAsFfmpegDecodesThem) {
    for (DWORD handler : {kDib, kMjpg}) {
        const std::string path = Record(handler, handler == kDib ? "dib.avi" : "mjpg.avi");
        CAviReader reader;
        ASSERT_TRUE(reader.Open(path)) << reader.GetError();
        EXPECT_EQ(reader.GetWidth(), 48);
        EXPECT_EQ(reader.GetHeight(), 32);
        EXPECT_EQ(reader.GetFrameCount(), 10u);
        const ReadResult read = ReadAll(reader);
        EXPECT_EQ(read.failed, 0);
        // Times must agree both with the probe and with the times written. Pixels must match the
        // decoder's exactly for DIB, and within a mean of 3 per byte for MJPG, since two JPEG
        // decoders need not produce identical bytes.
        EXPECT_EQ(read.times, ProbeTimesMs(path));
        EXPECT_EQ(read.times, (std::vector<std::uint64_t>{0, 100, 400, 500, 900}));
        const auto decoded = qm::test::DecodeFramesBgr(path, 48, 32);
        ASSERT_EQ(decoded.size(), read.frames.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (handler == kDib) {
                EXPECT_EQ(read.frames[i], decoded[i]) << i;
            } else {
                EXPECT_LT(MeanDifference(read.frames[i], decoded[i]), 3.0) << i;
            }
        }
    }
}

TEST_F(AviReaderTest, EmptyPositionKeepsThePreviousPicture) {
    CAviReader reader;
    ASSERT_TRUE(reader.Open(Record(kDib, "gap.avi")));
    std::unique_ptr<CImage> image;
    ASSERT_EQ(reader.ReadFrame(1, image), CAviReader::Frame::Picture);
    const CImage* shown = image.get();
    // Position 2 lies between the pictures at 100 and 400 ms, and its time comes from its position
    // alone: 2 times 100 ms.
    EXPECT_EQ(reader.ReadFrame(2, image), CAviReader::Frame::Empty);
    EXPECT_EQ(image.get(), shown);
    EXPECT_EQ(reader.GetFrameTime(2), 200u);
}

TEST_F(AviReaderTest, ReadsTheSoundOfOurRecordings) {
    CAviReader reader;
    ASSERT_TRUE(reader.Open(Record(kDib, "sound.avi", true)));
    ASSERT_TRUE(reader.HasAudio());
    EXPECT_EQ(reader.GetAudioFormat().nSamplesPerSec, 8000u);
    EXPECT_EQ(reader.GetAudioFormat().nChannels, 1);
    // All 1600 bytes come back in order, across the two AddAudio calls.
    EXPECT_EQ(reader.ReadAudio(), m_sound);
}

// Files ffmpeg makes have an OpenDML index beside idx1 and a top-down raw picture.
TEST_F(AviReaderTest, ReadsFilesOfFfmpeg) {
    struct Case {
        const char* name;
        const char* codec;
        double tolerance;
    };
    const Case cases[] = {{"ff_mjpeg.avi", "-c:v mjpeg -q:v 3", 3.0},
                          {"ff_raw.avi", "-c:v rawvideo -pix_fmt bgr24", 0.0}};
    for (const Case& c : cases) {
        const std::string path = File(c.name);
        // One second of a 64 by 48 test pattern at 8 frames a second gives the 8 pictures checked
        // below, alongside 8000 Hz sine sound. The output path is passed in single quotes.
        ASSERT_TRUE(qm::test::RunFfmpeg(
            "-f lavfi -i testsrc=size=64x48:rate=8 -f lavfi -i sine=frequency=440:sample_rate=8000 "
            "-t 1 " +
            std::string(c.codec) + " -c:a pcm_s16le '" + path + "'"));
        CAviReader reader;
        ASSERT_TRUE(reader.Open(path)) << c.name << ": " << reader.GetError();
        EXPECT_EQ(reader.GetWidth(), 64);
        EXPECT_EQ(reader.GetHeight(), 48);
        const ReadResult read = ReadAll(reader);
        EXPECT_EQ(read.failed, 0) << c.name;
        EXPECT_EQ(read.times.size(), 8u) << c.name;
        EXPECT_EQ(read.times, ProbeTimesMs(path)) << c.name;
        const auto decoded = qm::test::DecodeFramesBgr(path, 64, 48);
        ASSERT_EQ(decoded.size(), read.frames.size()) << c.name;
        for (size_t i = 0; i < decoded.size(); ++i) {
            // Raw frames must match exactly, and MJPEG frames within a mean of 3.
            EXPECT_LE(MeanDifference(read.frames[i], decoded[i]), c.tolerance) << c.name << i;
        }
        ASSERT_TRUE(reader.HasAudio()) << c.name;
        const std::vector<BYTE> sound = reader.ReadAudio();
        EXPECT_EQ(sound, qm::test::DecodeAudioS16(path)) << c.name;
    }
}

// Each damage either fails the open with a reason or leaves the frames that are sound.
TEST_F(AviReaderTest, DamagedFilesFailCleanlyOrSkipTheDamage) {
    const std::string good = ReadBytes(Record(kMjpg, "good.avi"));
    // Adding 8 skips each chunk's id and size to reach its body. In the stream header, scale sits
    // at 20 and rate at 24; at 4 in the format is the picture width.
    const size_t strh = good.find("strh") + 8;
    const size_t strf = good.find("strf") + 8;
    const size_t idx1 = good.find("idx1");
    const size_t movi = good.find("movi");
    // Finds the first 00dc chunk after movi, searches again past it for the second, then steps 8
    // bytes into that chunk's data.
    const size_t secondFrame = good.find("00dc", good.find("00dc", movi) + 8) + 8;
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        size_t pictures;
        int failed;
    };
    // Each case copies the good file and applies one change.
    auto changed = [&](auto change) {
        std::string bytes = good;
        change(bytes);
        return bytes;
    };
    // Offset 16 is the size of the first LIST after the RIFF header, and each idx1 entry is 16
    // bytes, with its chunk offset at 8 and its size at 12. Header damage must fail the open,
    // while index damage must still yield all five pictures. A garbled second frame counts as one
    // failure, and a cut inside the last frame loses that frame without counting a failure.
    const Case cases[] = {
        {"zero rate", changed([&](std::string& b) { PutLe32(b, strh + 24, 0); }), false, 0, 0},
        {"zero scale", changed([&](std::string& b) { PutLe32(b, strh + 20, 0); }), false, 0, 0},
        {"header list size lies", changed([&](std::string& b) { PutLe32(b, 16, 0x7FFFFFF0); }),
         false, 0, 0},
        {"frame size lies", changed([&](std::string& b) { PutLe32(b, strf + 4, 0x7FFFFFF0); }),
         false, 0, 0},
        {"index outside the file", changed([&](std::string& b) {
             // Points every index entry's offset far past the end of the file.
             for (size_t at = idx1 + 8; at + 16 <= b.size(); at += 16) {
                 PutLe32(b, at + 8, 0x7FFFFF00);
             }
         }),
         true, 5, 0},
        {"index sizes lie", changed([&](std::string& b) {
             // Claims every indexed chunk is far larger than the file.
             for (size_t at = idx1 + 8; at + 16 <= b.size(); at += 16) {
                 PutLe32(b, at + 12, 0x7FFFFF00);
             }
         }),
         true, 5, 0},
        {"undecodable frame",
         changed([&](std::string& b) { std::memset(&b[secondFrame], 0x5A, 40); }), true, 4, 1},
        {"cut short before its index", good.substr(0, idx1), true, 5, 0},
        {"cut inside the last frame", good.substr(0, idx1 - 100), true, 4, 0},
        {"not an AVI file", "RIFF\x10\0\0\0WAVEfmt ", false, 0, 0},
        {"empty file", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = File("damaged.avi");
        WriteBytes(path, c.bytes);
        CAviReader reader;
        const BOOL opened = reader.Open(path);
        ASSERT_EQ(opened != FALSE, c.opens) << c.name;
        // A failed open must give a reason; an opened file is read through every position.
        if (!opened) {
            EXPECT_FALSE(reader.GetError().empty()) << c.name;
            continue;
        }
        const ReadResult read = ReadAll(reader);
        EXPECT_EQ(read.frames.size(), c.pictures) << c.name;
        EXPECT_EQ(read.failed, c.failed) << c.name;
    }
    CAviReader reader;
    // A file that does not exist also fails to open.
    EXPECT_FALSE(reader.Open(File("missing.avi")));
}

} // namespace
