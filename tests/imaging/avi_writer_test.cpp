/*
 * Checks CAviWriter end to end. Each test stores a compressor choice in the profile, writes a
 * small AVI into a per-test temporary folder, and lets the writer leave scope so the file is
 * finished. It then reads the file back through the probe helpers for codec, rate, packet times
 * and decoded pixels. The fixture replaces the compression options dialog with a hook that counts
 * its calls and answers with m_choice and m_confirm, so no window opens.
 */
#include "imaging/avi_container.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/registry_profile.h"
#include "support/avi_probe.h"
#include "support/image_pixels.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// These codes go into AVICOMPRESSOPTIONS::fccHandler; below, kMjpg probes as mjpeg and kDib as
// rawvideo.
constexpr DWORD kMjpg = qm::MakeFourCC('M', 'J', 'P', 'G');
constexpr DWORD kDib = qm::MakeFourCC('D', 'I', 'B', ' ');

// A smooth picture (JPEG keeps it close) with a different colour in each corner, so that a
// flipped or mirrored frame shows.
std::unique_ptr<CImage> MakePicture(int width, int height, int depth = 24) {
    auto image = std::make_unique<CImage>();
    // The picture is always made at 24 bits and converted afterwards, so every depth starts from
    // the same gradient. For width 32 the red ramp ends at 31*255/32 = 247.
    image->Create(width, height, 24, -1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->SetPixelRGB(x, y, static_cast<BYTE>(x * 255 / width),
                               static_cast<BYTE>(y * 255 / height), 128);
        }
    }
    if (depth != 24) {
        image->ConvertDepth(depth);
    }
    return image;
}

struct Difference {
    double mean;
    int largest;
};

Difference Compare(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    // A size mismatch or an empty input gives the worst result, 255 for both, so a frame that
    // failed to decode fails every threshold check.
    if (a.size() != b.size() || a.empty()) {
        return {255, 255};
    }
    Difference difference{0, 0};
    for (size_t i = 0; i < a.size(); ++i) {
        int d = std::abs(a[i] - b[i]);
        difference.mean += d;
        difference.largest = std::max(difference.largest, d);
    }
    // Example: {0,10} against {4,10} sums to 4, giving a mean of 2.0 and a largest of 4.
    difference.mean /= static_cast<double>(a.size());
    return difference;
}

class AviWriterTest : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        // Each call is counted and its handler overwritten with m_choice; the return value decides
        // whether the writer goes on as if the user confirmed.
        qm::InstallAviOptionsDialog([this](wxWindow*, AVICOMPRESSOPTIONS& options) {
            ++m_dialogsShown;
            options.fccHandler = m_choice;
            return m_confirm;
        });
    }
    // An empty function removes the hook, whose lambda captures this fixture, before the fixture
    // is destroyed.
    void TearDown() override { qm::InstallAviOptionsDialog({}); }

    // Only the handler and quality differ from the defaults. An ASSERT inside a helper returns
    // from the helper only, so the test body keeps running after a failed write.
    void StoreCompressor(DWORD handler, DWORD quality = 7500) {
        AVICOMPRESSOPTIONS options = qm::DefaultAviCompressOptions();
        options.fccHandler = handler;
        options.dwQuality = quality;
        ASSERT_TRUE(qm::WriteAviCompression(options));
    }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    qm::test::TempDir m_dir;
    int m_dialogsShown = 0;
    DWORD m_choice = kDib;
    BOOL m_confirm = TRUE;
};

TEST_F(AviWriterTest, FramesPlayAtTheTimesTheyWereGiven) {
    StoreCompressor(kDib);
    auto picture = MakePicture(32, 24);
    struct Step {
        DWORD time;
        BOOL written;
    };
    // Rate 10: 0, 100 and 250 ms are samples 0, 1 and 2; 260 ms is sample 2 again and is
    // skipped; 0 afterwards means the next free sample, 3; 700 ms leaves 4 to 6 empty.
    const Step steps[] = {{0, TRUE}, {100, TRUE}, {250, TRUE}, {260, TRUE}, {0, TRUE}, {700, TRUE}};
    {
        // The writer is scoped so its destructor finishes the file before it is probed.
        CAviWriter writer(File("timing.avi"), nullptr, 10, 32, 24);
        for (const Step& step : steps) {
            EXPECT_EQ(writer.AddImage(picture.get(), step.time), step.written) << step.time;
        }
        EXPECT_TRUE(writer.IsOK());
    }
    auto probe = qm::test::ProbeAvi(File("timing.avi"));
    EXPECT_EQ(probe["streams.stream.0.codec_name"], "rawvideo");
    EXPECT_EQ(probe["streams.stream.0.r_frame_rate"], "10/1");
    // There are five packets: 250 and 260 ms both map to sample 2, which is written once, and
    // samples 4 to 6 carry none.
    EXPECT_EQ(qm::test::PacketTimes(probe, 0), (std::vector<double>{0.0, 0.1, 0.2, 0.3, 0.7}));
    // The duration runs to the end of sample 7, written at 700 ms: 8 samples / 10 a second = 0.8
    // s.
    EXPECT_DOUBLE_EQ(std::stod(probe["format.duration"]), 0.8);
    EXPECT_EQ(qm::test::DecodeErrors(File("timing.avi")), "");
    // Uncompressed storage must give back the first picture exactly, in top-down BGR order
    // whatever row order the file holds.
    EXPECT_EQ(qm::test::DecodeFirstFrameBgr(File("timing.avi")), qm::test::TopDownBgr(*picture));
}

TEST_F(AviWriterTest, MotionJpegFramesDecodeCloseToThePicture) {
    StoreCompressor(kMjpg);
    auto picture = MakePicture(64, 48);
    {
        CAviWriter writer(File("mjpg.avi"), nullptr, 25, 64, 48);
        // At rate 25 each sample lasts 40 ms, so 0 and 40 ms become samples 0 and 1, read back
        // below as 0.0 and 0.04.
        ASSERT_TRUE(writer.AddImage(picture.get(), 0));
        ASSERT_TRUE(writer.AddImage(picture.get(), 40));
    }
    auto probe = qm::test::ProbeAvi(File("mjpg.avi"));
    EXPECT_EQ(probe["streams.stream.0.codec_name"], "mjpeg");
    EXPECT_EQ(probe["streams.stream.0.width"], "64");
    EXPECT_EQ(probe["streams.stream.0.height"], "48");
    EXPECT_EQ(probe["streams.stream.0.r_frame_rate"], "25/1");
    EXPECT_EQ(qm::test::PacketTimes(probe, 0), (std::vector<double>{0.0, 0.04}));
    EXPECT_EQ(qm::test::DecodeErrors(File("mjpg.avi")), "");
    EXPECT_LT(
        Compare(qm::test::DecodeFirstFrameBgr(File("mjpg.avi")), qm::test::TopDownBgr(*picture))
            .mean,
        4.0);

    // Quality 500 replaces the 7500 used above, so the same picture must give a smaller first
    // packet.
    StoreCompressor(kMjpg, 500);
    { CAviWriter(File("coarse.avi"), nullptr, 25, 64, 48).AddImage(picture.get(), 0); }
    auto coarse = qm::test::ProbeAvi(File("coarse.avi"));
    EXPECT_LT(std::stoi(coarse["packets.packet.0.size"]), std::stoi(probe["packets.packet.0.size"]))
        << "the stored quality reaches the encoder";
}

TEST_F(AviWriterTest, PicturesOfOtherDepthsAreStoredInTheirColours) {
    StoreCompressor(kDib);
    for (int depth : {8, 16, 32}) {
        auto picture = MakePicture(16, 8, depth);
        std::string file = File("depth" + std::to_string(depth) + ".avi");
        {
            CAviWriter writer(file, nullptr, 5, 16, 8);
            ASSERT_TRUE(writer.AddImage(picture.get(), 0)) << depth;
        }
        EXPECT_EQ(qm::test::DecodeErrors(file), "") << depth;
        // 16-bit components may round either way when widened to 8 bits.
        EXPECT_LE(
            Compare(qm::test::DecodeFirstFrameBgr(file), qm::test::TopDownBgr(*picture)).largest, 8)
            << depth;
    }
}

TEST_F(AviWriterTest, FramesThatDoNotFitTheStreamAreRefusedOneByOne) {
    StoreCompressor(kDib);
    auto small = MakePicture(32, 24);
    auto large = MakePicture(64, 48);
    auto deeper = MakePicture(32, 24, 32);
    {
        // A size given to the constructor fixes the stream: the 64x48 frame is refused, yet the
        // writer stays OK and takes the next frame that fits.
        CAviWriter fixed(File("fixed.avi"), nullptr, 10, 32, 24);
        EXPECT_FALSE(fixed.AddImage(large.get(), 100));
        EXPECT_TRUE(fixed.AddImage(small.get(), 200));
        EXPECT_TRUE(fixed.IsOK());
    }
    {
        // Without a size the writer waits for its first frame, whose size and depth then bind all
        // later frames.
        CAviWriter any(File("any.avi"), nullptr, 10);
        EXPECT_TRUE(any.AddImage(small.get(), 0));
        EXPECT_FALSE(any.AddImage(large.get(), 100)) << "the first frame fixed the size";
        EXPECT_FALSE(any.AddImage(deeper.get(), 200)) << "and the depth";
        EXPECT_TRUE(any.AddImage(small.get(), 300));
        EXPECT_TRUE(any.IsOK());
    }
    for (auto [name, frames] : {std::pair{"fixed.avi", 1u}, std::pair{"any.avi", 2u}}) {
        auto probe = qm::test::ProbeAvi(File(name));
        EXPECT_EQ(probe["streams.stream.0.width"], "32") << name;
        EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), frames) << name;
        EXPECT_EQ(qm::test::DecodeErrors(File(name)), "") << name;
    }
}

// Only the user's own Change asks: a recording with nothing stored (an alarm with nobody at the
// screen) takes the default, Motion JPEG at its default quality, and keeps it as the choice.
TEST_F(AviWriterTest, OptionsDialogIsShownOnlyWhenAskedFor) {
    std::string name;
    // Nothing is stored yet, so there is no stored name, while the name in use reports the
    // default.
    EXPECT_FALSE(GetAviCompressorName(name));
    EXPECT_EQ(AviCompressorNameInUse(), "Motion JPEG");
    {
        CAviWriter writer(File("first.avi"), nullptr, 10, 32, 24);
        EXPECT_TRUE(writer.IsOK());
        EXPECT_TRUE(writer.AddImage(MakePicture(32, 24).get(), 0));
    }
    // With no stored choice the writer does not ask; it writes the default to the profile, which
    // is read back below.
    EXPECT_EQ(m_dialogsShown, 0);
    AVICOMPRESSOPTIONS stored;
    ASSERT_TRUE(qm::ReadAviCompression(stored));
    EXPECT_EQ(stored.fccHandler, kMjpg);
    EXPECT_EQ(stored.dwQuality, qm::DefaultAviCompressOptions().dwQuality);
    EXPECT_EQ(qm::test::ProbeAvi(File("first.avi"))["streams.stream.0.codec_name"], "mjpeg");

    CAviWriter opensAtFirstFrame(File("second.avi"), nullptr, 10);
    EXPECT_TRUE(opensAtFirstFrame.AddImage(MakePicture(8, 8).get(), 0));
    EXPECT_EQ(m_dialogsShown, 0) << "a writer opened by its first frame does not ask";

    // A sixth argument of TRUE makes the constructor show the dialog at once, with no frame added.
    // The hook picks kDib, and the stored choice then reads back under its name.
    m_choice = kDib;
    { CAviWriter asked(File("third.avi"), nullptr, 10, 32, 24, TRUE); }
    EXPECT_EQ(m_dialogsShown, 1);
    ASSERT_TRUE(GetAviCompressorName(name));
    EXPECT_EQ(name, "Full Frames (Uncompressed)");
}

TEST_F(AviWriterTest, CancelledOptionsDialogLeavesTheWriterNotOkAndNoFile) {
    m_confirm = FALSE;
    CAviWriter writer(File("cancelled.avi"), nullptr, 10, 32, 24, TRUE);
    EXPECT_FALSE(writer.IsOK());
    EXPECT_FALSE(writer.AddImage(MakePicture(32, 24).get(), 0));
    // A cancelled choice leaves no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(File("cancelled.avi")));
    std::string name;
    EXPECT_FALSE(GetAviCompressorName(name)) << "nothing chosen, nothing stored";
}

TEST_F(AviWriterTest, RecordingWithSoundHasItsRateChannelsAndLength) {
    StoreCompressor(kMjpg);
    auto picture = MakePicture(32, 24);
    // This is stereo 16-bit PCM at 8000 Hz: 4 bytes per sample frame and 32000 a second, so each
    // 3200-byte buffer holds 800 sample frames, a tenth of a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
    WAVEFORMATEX other{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    std::vector<BYTE> tenthOfASecond(3200, 0x40);
    {
        CAviWriter writer(File("sound.avi"), nullptr, 10, 32, 24);
        // Ten rounds at 100 ms steps give ten frames and 10 × 800 = 8000 sample frames.
        for (DWORD time = 0; time < 1000; time += 100) {
            ASSERT_TRUE(writer.AddImage(picture.get(), time));
            ASSERT_TRUE(writer.AddAudio(&format, tenthOfASecond.data(), 3200));
        }
        EXPECT_FALSE(writer.AddAudio(&other, tenthOfASecond.data(), 3200))
            << "the stream's format is fixed by its first buffer";
        // 3198 is not a multiple of the block alignment 4.
        EXPECT_FALSE(writer.AddAudio(&format, tenthOfASecond.data(), 3198))
            << "buffers hold whole sample frames";
        EXPECT_TRUE(writer.IsOK());
    }
    auto probe = qm::test::ProbeAvi(File("sound.avi"));
    EXPECT_EQ(probe["streams.stream.1.codec_name"], "pcm_s16le");
    EXPECT_EQ(probe["streams.stream.1.sample_rate"], "8000");
    EXPECT_EQ(probe["streams.stream.1.channels"], "2");
    EXPECT_EQ(probe["streams.stream.1.nb_frames"], "8000") << "one second of sample frames";
    EXPECT_EQ(qm::test::DecodeErrors(File("sound.avi")), "");
}

TEST_F(AviWriterTest, FrameThatWouldPassOneGibibyteEndsTheRecordingWithAPlayableFile) {
    StoreCompressor(kDib);
    auto picture = MakePicture(16, 16);
    {
        // At 1000 samples a second each millisecond is one sample, so the second frame asks for
        // sample 864,000,000.
        CAviWriter writer(File("full.avi"), nullptr, 1000, 16, 16);
        ASSERT_TRUE(writer.AddImage(picture.get(), 0));
        // Ten days later at 1000 samples a second: the empty frames alone would pass 1 GiB.
        EXPECT_FALSE(writer.AddImage(picture.get(), 864000000));
        // Refusing this frame closes the writer for good: it is no longer OK or open and takes
        // nothing more.
        EXPECT_FALSE(writer.IsOK());
        EXPECT_FALSE(writer.IsOpen()) << "the file was finished at once";
        EXPECT_FALSE(writer.AddImage(picture.get(), 864000001));
    }
    // One 16x16 frame at 24 bits is 768 bytes, so a file with only that frame stays well under
    // 4096.
    EXPECT_LT(std::filesystem::file_size(File("full.avi")), 4096u);
    auto probe = qm::test::ProbeAvi(File("full.avi"));
    EXPECT_EQ(probe["streams.stream.0.nb_frames"], "1");
    EXPECT_EQ(qm::test::DecodeErrors(File("full.avi")), "");
}

TEST_F(AviWriterTest, WriterThatCannotWriteIsNotOk) {
    StoreCompressor(kDib);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    BYTE sound[8] = {};
    // With no size given, only a first frame opens the file, so sound sent before it is refused.
    CAviWriter notOpen(File("later.avi"), nullptr, 10);
    EXPECT_FALSE(notOpen.AddAudio(&format, sound, sizeof sound)) << "no file open yet";

    CAviWriter noRate(File("norate.avi"), nullptr, 0, 32, 24);
    EXPECT_FALSE(noRate.IsOK());
    // The folder does not exist, so the file cannot be created and frames are refused.
    CAviWriter noFolder(File("missing/folder.avi"), nullptr, 10, 32, 24);
    EXPECT_FALSE(noFolder.IsOK());
    EXPECT_FALSE(noFolder.AddImage(MakePicture(32, 24).get(), 0));
}

} // namespace
