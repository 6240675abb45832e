/*
 * Checks that each qm::CameraSettingsField row's m_min and m_max are exactly the range that
 * ReadCameraFile accepts for that key. Each bound is written into a one-key file: the bound itself
 * must pass, and one past it must be reported as unusable. A second test checks that ApplyFloor
 * raises a too-short switch poll period to 10 and leaves longer ones alone.
 */
#include "engine/camera_file.h"
#include "engine/camera_settings_fields.h"
#include "engine/ini_file.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Reads one key into a fresh camera; the keys the file refused.
std::vector<std::string> ReadOneKey(const char* section, const char* key, long long value) {
    // A new folder and document on each call, so one probe's key cannot affect the next.
    qm::test::TempDir dir;
    std::ofstream(dir / "camera.qlm") << "[" << section << "]\n" << key << " = " << value << "\n";
    CIniFile file;
    EXPECT_TRUE(file.Load((dir / "camera.qlm").string()));
    CQuillmereDoc doc;
    doc.SetDefaults();
    return ReadCameraFile(file, doc).unusable;
}

template <typename Record, typename Value>
void ExpectFileTakesExactlyTheRange(const qm::CameraSettingsField<Record, Value>& row) {
    SCOPED_TRACE(std::string(row.m_section) + " / " + row.m_key);
    // Widened to long long, so min - 1 and max + 1 cannot overflow an int limit.
    const auto min = static_cast<long long>(row.m_min);
    const auto max = static_cast<long long>(row.m_max);
    EXPECT_TRUE(ReadOneKey(row.m_section, row.m_key, min).empty());
    EXPECT_TRUE(ReadOneKey(row.m_section, row.m_key, max).empty());
    // Exactly one key reported: the probed key, and nothing else.
    EXPECT_EQ(ReadOneKey(row.m_section, row.m_key, min - 1).size(), 1u);
    EXPECT_EQ(ReadOneKey(row.m_section, row.m_key, max + 1).size(), 1u);
}

TEST(CameraSettingsFields, TheCameraFileAcceptsExactlyTheRangeOfEachRow) {
    ExpectFileTakesExactlyTheRange(qm::kCaptureSourceType);
    ExpectFileTakesExactlyTheRange(qm::kCaptureDepth);
    ExpectFileTakesExactlyTheRange(qm::kCaptureHeight);
    ExpectFileTakesExactlyTheRange(qm::kCaptureFramesPerSecond);
    ExpectFileTakesExactlyTheRange(qm::kCaptureChannelSettleTime);
    ExpectFileTakesExactlyTheRange(qm::kEventJpegQuality);
    ExpectFileTakesExactlyTheRange(qm::kEventPreAlarmPictures);
    ExpectFileTakesExactlyTheRange(qm::kSwitchTriggerPollPeriod);
}

TEST(CameraSettingsFields, StartingRaisesShortPeriodsToTheFloorOnly) {
    const struct {
        int stored;
        int used;
    } cases[] = {{1, 10}, {9, 10}, {10, 10}, {11, 11}, {500, 500}};
    for (const auto& c : cases) {
        CSwitchSettings switches;
        switches.m_triggerPollPeriod = c.stored;
        // ApplyFloor changes the settings in place.
        qm::kSwitchTriggerPollPeriod.ApplyFloor(switches);
        EXPECT_EQ(switches.m_triggerPollPeriod, c.used) << c.stored;
    }
}

} // namespace
