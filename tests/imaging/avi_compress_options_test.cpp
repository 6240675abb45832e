/*
 * Checks how the chosen AVI compression settings are packed and stored. PackAviCompressOptions
 * turns AVICOMPRESSOPTIONS into a fixed 44-byte little-endian record, WriteAviCompression stores
 * it under the profile key, and ReadAviCompression reads it back. Each storing test calls
 * SetProfileKey before touching the registry.
 */
#include "imaging/avi_compress_options.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <gtest/gtest.h>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// Every field gets a distinct value whose bytes differ within the word, so a swapped field or a
// reversed byte order shows in the record.
AVICOMPRESSOPTIONS SampleOptions() {
    AVICOMPRESSOPTIONS options;
    options.fccType = 0x73646976;    // "vids"
    options.fccHandler = 0x47504A4D; // "MJPG"
    options.dwKeyFrameEvery = 15;
    options.dwQuality = 8200;
    options.dwBytesPerSecond = 0x01020304;
    options.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES;
    options.dwInterleaveEvery = 0xA0B0C0D0;
    return options;
}

TEST(AviCompressOptions, RecordIsFortyFourLittleEndianBytesWithZeroPointerFields) {
    auto bytes = qm::PackAviCompressOptions(SampleOptions());
    // Offsets 0 to 23 hold the six words before the pointers, with 8200 packing as 08 20 00 00 and
    // the two flags as 0C. Offsets 24 to 39 are four zero words for the two pointers and their
    // sizes, and offsets 40 to 43 hold the interleave value.
    const std::array<BYTE, 44> expected = {
        'v', 'i',  'd',  's',  'M',  'J',  'P', 'G', 15, 0, 0,    0,    0x08, 0x20, 0,
        0,   0x04, 0x03, 0x02, 0x01, 0x0C, 0,   0,   0,  0, 0,    0,    0,    0,    0,
        0,   0,    0,    0,    0,    0,    0,   0,   0,  0, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(bytes, expected);
}

TEST(AviCompressOptions, StoredChoiceReadsBackFieldByField) {
    qm::SetProfileKey(kProgramKey);
    AVICOMPRESSOPTIONS read;
    // Relies on no value being stored under the key before this test runs.
    EXPECT_FALSE(qm::ReadAviCompression(read)) << "nothing stored yet";
    ASSERT_TRUE(qm::WriteAviCompression(SampleOptions()));
    ASSERT_TRUE(qm::ReadAviCompression(read));
    EXPECT_EQ(qm::PackAviCompressOptions(read), qm::PackAviCompressOptions(SampleOptions()));
}

TEST(AviCompressOptions, ValueThatIsNotAWholeRecordCountsAsMissing) {
    qm::SetProfileKey(kProgramKey);
    CRegistry registry(HKEY_CURRENT_USER);
    ASSERT_NE(registry.Create(kProgramKey), 0u);
    // Forty bytes, four short of a whole record, beginning like a real one.
    const BYTE shortRecord[40] = {'v', 'i', 'd', 's'};
    ASSERT_EQ(registry.WriteBinary("AVI_Compression", shortRecord, sizeof shortRecord), 0);
    AVICOMPRESSOPTIONS read;
    EXPECT_FALSE(qm::ReadAviCompression(read));
}

} // namespace
