#include "engine/image_entry.h"
#include "engine/image_folder.h"

#include <climits>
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

TEST(ImageEntry, ProgramNamesParseBackIntoTheirRecord) {
    setenv("TZ", "UTC", 1);
    tzset();
    const struct {
        const char* name;
        BYTE eventType;
        BYTE subIndex;
        int counter;
        BYTE format;
    } cases[] = {
        {"av_24-12-14_02-03-06.avi", EVT_AVI, CImageEntry::kNoSubIndex, 0, FMT_AVI},
        {"ex_24-12-14_02-03-06.jpg", EVT_TRIGGER, CImageEntry::kNoSubIndex, 0, FMT_JPG},
        {"ia_24-12-14_02-03-06.2.png", EVT_INACTIVITY, 2, 0, FMT_PNG},
        {"qv_24-12-14_02-03-06_4821.jpg", EVT_MOTION, CImageEntry::kNoSubIndex, 4821, FMT_JPG},
        {"qv_24-12-14_02-03-06.1_5000.jpg", EVT_MOTION, 1, 5000, FMT_JPG},
        {"tm_24-12-14_02-03-06.bmp", EVT_TEMPORARY, CImageEntry::kNoSubIndex, 0, FMT_BMP},
        {"ts_24-12-14_02-03-06.0.jpg", EVT_TIMER, 0, 0, FMT_JPG},
        {"ts_24-12-14_02-03-06.254.jpg", EVT_TIMER, 254, 0, FMT_JPG},
        {"us_24-12-14_02-03-06.bmp", EVT_SNAPSHOT, CImageEntry::kNoSubIndex, 0, FMT_BMP},
    };
    CImageFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageEntry entry;
        ASSERT_TRUE(entry.ParseFileName(&folder, c.name));
        EXPECT_EQ(entry.m_pFolder, &folder);
        EXPECT_EQ(entry.m_time, 1734141786);
        EXPECT_EQ(entry.m_eventType, c.eventType);
        EXPECT_EQ(entry.m_subIndex, c.subIndex);
        EXPECT_EQ(entry.m_counter, c.counter);
        EXPECT_EQ(entry.m_format, c.format);
        EXPECT_EQ(entry.BuildFileName(), c.name);
    }
}

TEST(ImageEntry, TwoDigitYearsBelowSeventyAreInThisCentury) {
    setenv("TZ", "UTC", 1);
    tzset();
    CImageEntry entry;
    ASSERT_TRUE(entry.ParseFileName(nullptr, "qv_99-01-01_00-00-00_7.bmp"));
    EXPECT_EQ(entry.m_time, 915148800); // 1999-01-01
    ASSERT_TRUE(entry.ParseFileName(nullptr, "qv_69-01-01_00-00-00_7.bmp"));
    EXPECT_EQ(entry.m_time, 3124224000); // 2069-01-01
    // Day 32 is taken by the calendar as the first of the next month.
    ASSERT_TRUE(entry.ParseFileName(nullptr, "ts_24-01-32_00-00-00.jpg"));
    EXPECT_EQ(entry.m_time, 1706745600); // 2024-02-01
}

TEST(ImageEntry, NamesThatAreNotTheProgramsAreRejected) {
    const char* const names[] = {
        "ts_24-12-14_02-03-06.jpeg",     // extension not the program's
        "ts_24-12-14_02-03-06.JPG",      // upper-case extension
        "TS_24-12-14_02-03-06.jpg",      // upper-case prefix
        "xx_24-12-14_02-03-06.jpg",      // the "none" prefix
        "zz_24-12-14_02-03-06.jpg",      // unknown prefix
        "ts_24-13-14_02-03-06.jpg",      // month 13
        "ts_24-12-14_25-03-06.jpg",      // hour 25
        "ts_24-12-14_02-61-06.jpg",      // minute 61
        "ts_24-12-14_02-03-06_jpg",      // no extension
        "ts_24-12-14_02-03-06.mem",      // an in-memory format
        "ts_24-12-14_02-03-06.jpg.part", // a partial download
        "ts_24-12-14.jpg",               // too short
        "Toto.txt",
        "qm_list.txt",
        "qv_24-12-14_02-03-06_99999999999999999999.jpg.x",
    };
    for (const char* name : names) {
        CImageEntry entry;
        EXPECT_FALSE(entry.ParseFileName(nullptr, name)) << name;
    }
}

TEST(ImageEntry, HugeNumbersInANameAreClampedNotOverflowed) {
    CImageEntry entry;
    ASSERT_TRUE(entry.ParseFileName(nullptr, "qv_24-12-14_02-03-06.99999999999_99999999999.jpg"));
    EXPECT_EQ(entry.m_counter, INT_MAX);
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
