/*
 * Writes three copies of one 16×8 bitmap into an AVI with the 'DIB ' handler and checks the file
 * with a probe. The probe must find three packets on stream 0, a 15/1 frame rate and no decode
 * errors. The first decoded frame must match the picture byte for byte in blue-green-red order.
 * The compression choice is stored through the profile, so the key is set and WriteAviCompression
 * must succeed before the writer is built.
 */
#include "imaging/avi_compress_options.h"
#include "imaging/avi_container.h"
#include "imaging/avi_writer.h"
#include "platform/registry_profile.h"
#include "support/avi_probe.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

namespace {

TEST(AviWriterBitmap, BitmapsAppendedWithTimeZeroFollowOneAnother) {
    qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
    AVICOMPRESSOPTIONS options = qm::DefaultAviCompressOptions();
    options.fccHandler = qm::MakeFourCC('D', 'I', 'B', ' ');
    ASSERT_TRUE(qm::WriteAviCompression(options));

    // Red follows the column (x·16, up to 240) and green the row (y·32, up to 224), so a misplaced
    // pixel or a swapped channel shows in the comparison.
    wxImage picture(16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            picture.SetRGB(x, y, static_cast<unsigned char>(x * 16),
                           static_cast<unsigned char>(y * 32), 7);
        }
    }
    wxBitmap bitmap(picture, 24);
    qm::test::TempDir dir;
    std::string file = (dir / "bitmaps.avi").string();
    {
        // The writer lives in its own block, so it is destroyed before the probe opens the file.
        CAviWriter writer(file, nullptr, 15, 16, 8);
        for (int i = 0; i < 3; ++i) {
            // Every bitmap is given time 0, yet the probe must count three separate packets, so
            // the writer has to place them one after another.
            ASSERT_TRUE(writer.AddBitmap(&bitmap, 0));
        }
        // A null bitmap is refused, and no fourth packet is expected.
        EXPECT_FALSE(writer.AddBitmap(nullptr, 0));
    }
    auto probe = qm::test::ProbeAvi(file);
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 3u);
    EXPECT_EQ(probe["streams.stream.0.r_frame_rate"], "15/1");
    EXPECT_EQ(qm::test::DecodeErrors(file), "");
    // The expected bytes go top row first, three per pixel in blue, green, red order, which is
    // what DecodeFirstFrameBgr is compared against.
    std::vector<BYTE> expected;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            expected.insert(expected.end(),
                            {picture.GetBlue(x, y), picture.GetGreen(x, y), picture.GetRed(x, y)});
        }
    }
    EXPECT_EQ(qm::test::DecodeFirstFrameBgr(file), expected);
}

} // namespace
