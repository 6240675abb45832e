/*
 * Writes small AVI files through CAviContainer and checks them with the probe and decode helpers:
 * frame times across gaps, a PCM sound stream beside the video, and the refusal of a frame that
 * would pass the size limit. StartDibStream creates the file and sets an uncompressed DIB video
 * format. WriteDibFrame then writes a TestFrame at a sample position, and that position divided by
 * the rate gives its playing time.
 */
#include "imaging/avi_codecs.h"
#include "imaging/avi_container.h"
#include "support/avi_probe.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using qm::CAviContainer;

constexpr DWORD kDib = qm::MakeFourCC('D', 'I', 'B', ' ');

// A bottom-up 24-bit frame whose every byte differs from its neighbours, so that flips and
// shifts show.
struct TestFrame {
    TestFrame(int width, int height, BYTE seed)
        : width(width), height(height), pixels(static_cast<size_t>(width) * 3 * height) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Byte i is i*7 plus the seed, modulo 256, so two frames with different seeds differ
            // in every byte.
            pixels[i] = static_cast<BYTE>(i * 7 + seed);
        }
    }
    // Returns the rows in reverse order, which is the order the first decoded frame is compared
    // against.
    std::vector<BYTE> TopDown() const {
        std::vector<BYTE> rows;
        for (int y = height - 1; y >= 0; --y) {
            rows.insert(rows.end(), pixels.begin() + y * width * 3,
                        pixels.begin() + (y + 1) * width * 3);
        }
        return rows;
    }
    int width;
    int height;
    std::vector<BYTE> pixels;
};

BOOL StartDibStream(CAviContainer& avi, const std::filesystem::path& file, DWORD rate,
                    const TestFrame& picture) {
    // Because of the &&, SetVideoFormat is skipped when Create fails.
    return avi.Create(file.string(), rate, picture.width, picture.height) &&
           avi.SetVideoFormat(kDib,
                              qm::FindAviCodec(kDib)->makeFormat(picture.width, picture.height));
}

BOOL WriteDibFrame(CAviContainer& avi, std::uint64_t sample, const TestFrame& picture) {
    return avi.WriteVideo(sample, picture.pixels.data(), static_cast<DWORD>(picture.pixels.size()));
}

TEST(AviContainer, GapsBetweenFramesKeepTheirPlayingTimes) {
    qm::test::TempDir dir;
    TestFrame first(32, 16, 1), second(32, 16, 2);
    {
        CAviContainer avi;
        ASSERT_TRUE(StartDibStream(avi, dir / "gaps.avi", 10, first));
        ASSERT_TRUE(WriteDibFrame(avi, 0, first));
        ASSERT_TRUE(WriteDibFrame(avi, 1, second));
        ASSERT_TRUE(WriteDibFrame(avi, 4, first));
        EXPECT_FALSE(WriteDibFrame(avi, 4, second)) << "a sample is written only once";
        ASSERT_TRUE(avi.Finish());
    }
    auto probe = qm::test::ProbeAvi(dir / "gaps.avi");
    EXPECT_EQ(probe["format.format_name"], "avi");
    EXPECT_EQ(probe["streams.stream.0.codec_name"], "rawvideo");
    EXPECT_EQ(probe["streams.stream.0.width"], "32");
    EXPECT_EQ(probe["streams.stream.0.height"], "16");
    EXPECT_EQ(probe["streams.stream.0.r_frame_rate"], "10/1");
    // Positions 0 to 4 are counted, including the gaps at 2 and 3, but only the three written
    // positions appear as packets: 0, 1 and 4 at 10 a second give 0.0, 0.1 and 0.4 seconds.
    EXPECT_EQ(probe["streams.stream.0.nb_frames"], "5");
    EXPECT_EQ(qm::test::PacketTimes(probe, 0), (std::vector<double>{0.0, 0.1, 0.4}));
    EXPECT_EQ(qm::test::DecodeErrors(dir / "gaps.avi"), "");
    // The first decoded frame equals the written one with its rows reversed, so no flip or shift
    // crept in.
    EXPECT_EQ(qm::test::DecodeFirstFrameBgr(dir / "gaps.avi"), first.TopDown());
}

TEST(AviContainer, PcmAudioStreamHasItsRateChannelsAndLength) {
    qm::test::TempDir dir;
    TestFrame picture(16, 16, 3);
    // 8000 two-channel 16-bit samples a second take 32000 bytes, so each 16000-byte buffer is half
    // a second, or 4000 sample frames.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
    std::vector<BYTE> halfSecond(16000, 0x11);
    {
        CAviContainer avi;
        ASSERT_TRUE(StartDibStream(avi, dir / "sound.avi", 5, picture));
        ASSERT_TRUE(WriteDibFrame(avi, 0, picture));
        ASSERT_TRUE(avi.StartAudio(format));
        ASSERT_TRUE(avi.WriteAudio(halfSecond.data(), 16000));
        ASSERT_TRUE(WriteDibFrame(avi, 4, picture));
        ASSERT_TRUE(avi.WriteAudio(halfSecond.data(), 16000));
    }
    // Finish is never called. The file is probed after the container leaves its scope, so its
    // destructor must complete the file.
    auto probe = qm::test::ProbeAvi(dir / "sound.avi");
    EXPECT_EQ(probe["format.nb_streams"], "2");
    EXPECT_EQ(probe["streams.stream.1.codec_type"], "audio");
    EXPECT_EQ(probe["streams.stream.1.codec_name"], "pcm_s16le");
    EXPECT_EQ(probe["streams.stream.1.sample_rate"], "8000");
    EXPECT_EQ(probe["streams.stream.1.channels"], "2");
    EXPECT_EQ(probe["streams.stream.1.nb_frames"], "8000") << "one second of sample frames";
    EXPECT_EQ(qm::test::DecodeErrors(dir / "sound.avi"), "");
}

TEST(AviContainer, FrameThatWouldPassOneGibibyteFinishesAPlayableFile) {
    qm::test::TempDir dir;
    TestFrame picture(16, 16, 4);
    CAviContainer avi;
    ASSERT_TRUE(StartDibStream(avi, dir / "full.avi", 1000, picture));
    ASSERT_TRUE(WriteDibFrame(avi, 0, picture));
    // Ten days at 1000 samples a second: the empty chunks alone would pass the limit.
    EXPECT_FALSE(WriteDibFrame(avi, 864000000, picture));
    // The refused write also closes the container, so later writes fail too.
    EXPECT_FALSE(avi.IsOpen());
    EXPECT_FALSE(WriteDibFrame(avi, 864000001, picture));
    // The file is probed while avi still exists, so the refusal itself must leave a finished file.
    // Staying under 4096 bytes shows that nothing was written for the gap before the refusal.
    EXPECT_LT(std::filesystem::file_size(dir / "full.avi"), 4096u);
    auto probe = qm::test::ProbeAvi(dir / "full.avi");
    EXPECT_EQ(probe["streams.stream.0.nb_frames"], "1");
    EXPECT_EQ(qm::test::DecodeErrors(dir / "full.avi"), "");
}

} // namespace
