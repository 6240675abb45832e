#include "engine/image_entry.h"
#include "engine/image_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(ImageEntry, FileNameCarriesPrefixTimeSubIndexAndCounter) {
    setenv("TZ", "UTC", 1);
    tzset();
    const struct {
        BYTE eventType;
        BYTE subIndex;
        int counter;
        BYTE format;
        const char* expected;
    } cases[] = {
        {EVT_MOTION, CImageEntry::kNoSubIndex, 4821, FMT_JPG, "qv_24-12-14_02-03-06_4821.jpg"},
        {EVT_MOTION, 1, 5000, FMT_JPG, "qv_24-12-14_02-03-06.1_5000.jpg"},
        {EVT_TIMER, 1, 0, FMT_JPG, "ts_24-12-14_02-03-06.1.jpg"},
        {EVT_TIMER, 0, 0, FMT_PNG, "ts_24-12-14_02-03-06.0.png"},
        {EVT_AVI, CImageEntry::kNoSubIndex, 0, FMT_AVI, "av_24-12-14_02-03-06.avi"},
        {EVT_SNAPSHOT, CImageEntry::kNoSubIndex, 0, FMT_BMP, "us_24-12-14_02-03-06.bmp"},
    };
    for (const auto& c : cases) {
        CImageEntry entry;
        entry.m_time = 1734141786; // 2024-12-14 02:03:06 UTC
        entry.m_eventType = c.eventType;
        entry.m_subIndex = c.subIndex;
        entry.m_counter = c.counter;
        entry.m_format = c.format;
        EXPECT_EQ(entry.BuildFileName(), c.expected);
    }
}

TEST(ImageEntry, RelativePathJoinsTheFolderChain) {
    CImageFolder top;
    CImageFolder year;
    year.m_pParent = &top;
    year.m_name = "2024";
    CImageFolder day;
    day.m_pParent = &year;
    day.m_name = "1214";
    CImageEntry entry;
    entry.m_eventType = EVT_TIMER;
    entry.m_subIndex = CImageEntry::kNoSubIndex;
    entry.m_format = FMT_JPG;

    EXPECT_EQ(top.GetPath(), "");
    EXPECT_EQ(entry.GetFolderPath(), "");
    entry.m_pFolder = &day;
    EXPECT_EQ(entry.GetFolderPath(), "2024/1214/");
    EXPECT_EQ(entry.GetRelativePath(), "2024/1214/" + entry.BuildFileName());
    EXPECT_TRUE(entry.BuildFileName(FMT_BMP).ends_with(".bmp"));
}

} // namespace
