/*
 * Checks how a picture record becomes a file name and back, how new records of one second are
 * numbered, and how saving writes, converts and copies the file. The name tests either set a
 * record's fields by hand and compare BuildFileName with an expected string, or feed names to
 * ParseFileName and check the fields and the name rebuilt from them. The saving tests use
 * ImageStoreCamera, whose folder must be scanned and read before InitNew or NewPicture can place a
 * record. Every test that builds or reads a dated name first sets the time zone to UTC, because
 * the expected strings are UTC clock times.
 */
#include "engine/image_entry.h"
#include "engine/image_folder.h"
#include "image_store_camera.h"
#include "platform/child_process.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace {

using qm::test::FileSizeLimit;
using qm::test::ImageStoreCamera;
using qm::test::ReadBytes;

constexpr std::time_t kCaptureTime = 1734141786; // 2024-12-14 02:03:06 UTC

// Sets the process time zone and makes the C library reread it, so names are written and parsed
// with no local offset.
void UseUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// Gives 0 when stat fails, so a missing file fails any comparison with kCaptureTime instead of
// passing by chance.
std::time_t ModificationTime(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

// Each case shows one part of the name: the motion cases carry the counter after an underscore and
// the others none, a sub-index appears after a dot unless it is kNoSubIndex (0 still prints as
// .0), and the prefix and extension follow the event type and format.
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
    // A fresh record per case, so no field set by one case leaks into the next.
    for (const auto& c : cases) {
        CImageEntry entry;
        entry.m_time = 1734141786; // 2024-12-14 02:03:06 UTC
        entry.m_eventType = c.eventType;
        entry.m_subIndex = c.subIndex;
        entry.m_counter = c.counter;
        entry.m_format = c.format;
        // With no argument BuildFileName takes the extension from the record's own m_format.
        EXPECT_EQ(entry.BuildFileName(), c.expected);
    }
}

// ParseFileName must fill every field and remember the folder it was given, and BuildFileName on
// the result must give back the very same name.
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
    // Default-constructed; it only serves as an address that the parsed record must keep.
    CImageFolder folder;
    for (const auto& c : cases) {
        // Adds the name being parsed to any failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        CImageEntry entry;
        // ASSERT returns from the whole test, so the first unparsed name ends the remaining cases
        // too.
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

// The two-digit year splits between 69 and 99: 99 gives 1999 and 69 gives 2069. The day field is
// not range-checked; it is normalised by the calendar.
TEST(ImageEntry, TwoDigitYearsBelowSeventyAreInThisCentury) {
    setenv("TZ", "UTC", 1);
    tzset();
    CImageEntry entry;
    // A null folder is accepted when only the name's fields are wanted.
    ASSERT_TRUE(entry.ParseFileName(nullptr, "qv_99-01-01_00-00-00_7.bmp"));
    EXPECT_EQ(entry.m_time, 915148800); // 1999-01-01
    ASSERT_TRUE(entry.ParseFileName(nullptr, "qv_69-01-01_00-00-00_7.bmp"));
    EXPECT_EQ(entry.m_time, 3124224000); // 2069-01-01
    // Day 32 is taken by the calendar as the first of the next month.
    ASSERT_TRUE(entry.ParseFileName(nullptr, "ts_24-01-32_00-00-00.jpg"));
    EXPECT_EQ(entry.m_time, 1706745600); // 2024-02-01
}

// Each name differs from a good one in one way, so each rejection pins down one check: exact
// lower-case prefix and extension, a real month, hour and minute, a known prefix, nothing after
// the extension, and a full date-time. Unlike the day 32 above, month 13 is refused.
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

// Overlong digits in the sub-index and counter still parse; the counter stops at INT_MAX instead
// of wrapping.
TEST(ImageEntry, HugeNumbersInANameAreClampedNotOverflowed) {
    CImageEntry entry;
    ASSERT_TRUE(entry.ParseFileName(nullptr, "qv_24-12-14_02-03-06.99999999999_99999999999.jpg"));
    EXPECT_EQ(entry.m_counter, INT_MAX);
}

// A folder's path is its ancestors' names each followed by a slash; the top folder adds nothing,
// so day under year under top gives 2024/1214/, and a record with no folder has an empty folder
// path.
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
    // A format argument overrides the record's own format for the extension.
    EXPECT_TRUE(entry.BuildFileName(FMT_BMP).ends_with(".bmp"));
}

// InitNew numbers pictures per second and per event type: the first motion picture gets no index
// and later ones .1 and .2, a timer picture in the same second keeps its own count, and a new
// second starts again. With m_useDotZeroName set, even the first name of a second gets .0 and the
// next .1.
TEST(ImageEntry, SameSecondPicturesAreNumberedPerEventType) {
    UseUtc();
    const struct {
        DWORD dotZero;
        int eventType;
        std::time_t time;
        const char* expected;
    } steps[] = {
        {0, EVT_MOTION, kCaptureTime, "qv_24-12-14_02-03-06_0.jpg"},
        {0, EVT_MOTION, kCaptureTime, "qv_24-12-14_02-03-06.1_0.jpg"},
        {0, EVT_TIMER, kCaptureTime, "ts_24-12-14_02-03-06.jpg"},
        {0, EVT_MOTION, kCaptureTime, "qv_24-12-14_02-03-06.2_0.jpg"},
        {0, EVT_MOTION, kCaptureTime + 1, "qv_24-12-14_02-03-07_0.jpg"},
        {1, EVT_TIMER, kCaptureTime + 2, "ts_24-12-14_02-03-08.0.jpg"},
        {1, EVT_TIMER, kCaptureTime + 2, "ts_24-12-14_02-03-08.1.jpg"},
    };
    // Without the scan and read, InitNew fails, as the next test shows.
    ImageStoreCamera camera;
    camera.ScanAndRead();
    for (const auto& step : steps) {
        // Read by InitNew, so changing it between steps affects only the following names.
        camera.Doc().m_useDotZeroName = step.dotZero;
        CImageEntry entry;
        ASSERT_TRUE(entry.InitNew(&camera.Doc(), nullptr, step.time, step.eventType, 0));
        // A new record stays FMT_NEW until saved, so the names are built for FMT_JPG explicitly.
        EXPECT_EQ(entry.m_format, FMT_NEW);
        EXPECT_EQ(entry.BuildFileName(FMT_JPG), step.expected);
    }
}

// The camera's folder is never scanned, so InitNew has nowhere to place the record and returns
// false.
TEST(ImageEntry, NewPictureNeedsAScannedFolder) {
    ImageStoreCamera camera;
    CImageEntry entry;
    EXPECT_FALSE(entry.InitNew(&camera.Doc(), nullptr, kCaptureTime, EVT_TIMER, 0));
}

// The un-indexed snapshot name of this second is taken by a file on disk, so InitNew gives only
// indexed names, 254 of them, and then refuses instead of repeating one or reaching the file.
TEST(ImageEntry, ANameAlreadyTakenIsNeverGivenAgain) {
    UseUtc();
    ImageStoreCamera camera;
    camera.ScanAndRead();
    // A picture of this second from an earlier run of the program.
    std::ofstream(camera.Dir() + "us_24-12-14_02-03-06.jpg") << "kept";
    // insert().second is false for a name already given, which fails the check below.
    std::set<std::string> names;
    int given = 0;
    // 300 tries are more than the names available, so the loop reaches the point where InitNew
    // refuses.
    for (int i = 0; i < 300; ++i) {
        CImageEntry entry;
        if (entry.InitNew(&camera.Doc(), nullptr, kCaptureTime, EVT_SNAPSHOT, 0)) {
            ++given;
            EXPECT_TRUE(names.insert(entry.BuildFileName(FMT_JPG)).second)
                << entry.BuildFileName(FMT_JPG);
        }
    }
    // 254 indexes and the un-indexed name, which is on disk already.
    EXPECT_EQ(given, 254);
    EXPECT_FALSE(names.contains("us_24-12-14_02-03-06.jpg"));
    // The earlier file is neither overwritten nor removed.
    EXPECT_EQ(ReadBytes(camera.Dir() + "us_24-12-14_02-03-06.jpg"), "kept");
}

// Save stamps the file with the capture time as its modification time and drops the in-memory
// picture once written; saving in another format writes the new file and removes the old one.
TEST(ImageEntry, SavedFileCarriesTheCaptureTimeAndConversionReplacesTheOldFile) {
    UseUtc();
    ImageStoreCamera camera;
    camera.ScanAndRead();
    auto entry = camera.NewPicture(EVT_TIMER, kCaptureTime);
    ASSERT_TRUE(entry);

    ASSERT_TRUE(entry->Save(FMT_BMP));
    const std::string bmp = camera.Dir() + "ts_24-12-14_02-03-06.bmp";
    EXPECT_EQ(entry->GetFullPath(), bmp);
    EXPECT_EQ(entry->GetImage(), nullptr);
    EXPECT_EQ(ModificationTime(bmp), kCaptureTime);

    // Re-saving in its own format rewrites the file in place.
    ASSERT_TRUE(entry->Save(FMT_BMP));
    EXPECT_TRUE(std::filesystem::exists(bmp));
    EXPECT_EQ(ModificationTime(bmp), kCaptureTime);

    // The JPEG is written from the BMP on disk, since the record no longer holds a picture; the
    // width 320 is NewPicture's default.
    ASSERT_TRUE(entry->Save(FMT_JPG));
    const std::string jpg = camera.Dir() + "ts_24-12-14_02-03-06.jpg";
    EXPECT_FALSE(std::filesystem::exists(bmp));
    EXPECT_EQ(ModificationTime(jpg), kCaptureTime);
    CImage written;
    ASSERT_TRUE(written.Load(jpg));
    EXPECT_EQ(written.GetWidth(), 320);
    EXPECT_EQ(written.GetImageType(), kImageTypeJpg);
}

// FileSizeLimit caps files at 16 bytes, so the PNG cannot be written: Save returns false, and the
// record keeps its BMP format and path, the old file stays byte for byte, and no PNG is left.
TEST(ImageEntry, FailedConversionKeepsTheOldFileAndTheNameOfIt) {
    UseUtc();
    ImageStoreCamera camera;
    camera.ScanAndRead();
    auto entry = camera.NewPicture(EVT_TIMER, kCaptureTime);
    ASSERT_TRUE(entry->Save(FMT_BMP));
    const std::string bmp = entry->GetFullPath();
    const std::string before = ReadBytes(bmp);
    {
        // The limit lasts only for this block, so the reads below and the camera's teardown are
        // not capped.
        FileSizeLimit full;
        EXPECT_FALSE(entry->Save(FMT_PNG));
    }
    EXPECT_EQ(entry->m_format, FMT_BMP);
    EXPECT_EQ(entry->GetFullPath(), bmp);
    EXPECT_EQ(ReadBytes(bmp), before);
    EXPECT_FALSE(std::filesystem::exists(camera.Dir() + "ts_24-12-14_02-03-06.png"));
}

// The whole image folder is deleted after the scan; Save must make it again.
TEST(ImageEntry, SaveMakesAnImageFolderRemovedWhileTheCameraRuns) {
    UseUtc();
    ImageStoreCamera camera;
    camera.ScanAndRead();
    auto entry = camera.NewPicture(EVT_TIMER, kCaptureTime);
    std::filesystem::remove_all(camera.Dir());
    ASSERT_TRUE(entry->Save(FMT_JPG));
    CImage written;
    ASSERT_TRUE(written.Load(camera.Dir() + "ts_24-12-14_02-03-06.jpg"));
    EXPECT_EQ(written.GetWidth(), 320);
}

// The static copy is named from the setting in lower case with the extension of the saved format;
// once made, IEF_COPYSTATIC is cleared and the copy's bytes equal the picture's.
TEST(ImageEntry, StaticCopyGetsTheLowerCasedStaticName) {
    UseUtc();
    ImageStoreCamera camera;
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_motionStaticName = "Latest_MD";
    });
    camera.ScanAndRead();
    auto entry = camera.NewPicture(EVT_MOTION, kCaptureTime);
    // m_flags is atomic; fetch_or adds the bit without clearing others.
    entry->m_flags.fetch_or(IEF_COPYSTATIC);
    ASSERT_TRUE(entry->Save(FMT_PNG));
    EXPECT_FALSE(entry->m_flags.load() & IEF_COPYSTATIC);
    EXPECT_EQ(ReadBytes(camera.Dir() + "latest_md.png"), ReadBytes(entry->GetFullPath()));
}

// A picture waiting for the image worker is saved with the camera's settings of the moment it is
// saved: a quality or static name changed meanwhile (the module window changes them while the
// worker runs) applies to it.
TEST(ImageEntry, SaveTakesTheSettingsChangedAfterThePictureWasTaken) {
    UseUtc();
    ImageStoreCamera camera;
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_jpegQuality = 90;
        records.m_eventSettings.m_motionStaticName = "before";
    });
    camera.ScanAndRead();
    auto entry = camera.NewPicture(EVT_MOTION, kCaptureTime);
    entry->m_flags.fetch_or(IEF_COPYSTATIC);
    // Changed after NewPicture, before Save.
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_jpegQuality = 15;
        records.m_eventSettings.m_motionStaticName = "after";
    });
    ASSERT_TRUE(entry->Save(FMT_JPG));
    EXPECT_FALSE(std::filesystem::exists(camera.Dir() + "before.jpg"));
    EXPECT_EQ(ReadBytes(camera.Dir() + "after.jpg"), ReadBytes(entry->GetFullPath()));
    // The external identify tool prints the JPEG quality with %Q, which must match the later
    // setting of 15.
    const qm::ChildOutcome quality = qm::RunChildProcess(
        {"identify", "-format", "%Q", entry->GetFullPath()}, "", std::chrono::seconds(30));
    EXPECT_EQ(quality.output, "15");
}

// A record parsed from a name with no file behind it: Save fails and m_format stays the one read
// from the name. The first folder of a scanned camera is its top folder.
TEST(ImageEntry, SavingAMissingFileFailsAndKeepsTheRecordsName) {
    ImageStoreCamera camera;
    camera.ScanAndRead();
    CImageEntry entry;
    ASSERT_TRUE(
        entry.ParseFileName(camera.Doc().GetFolders().front().get(), "ts_24-12-14_02-03-06.bmp"));
    EXPECT_FALSE(entry.Save(FMT_JPG));
    EXPECT_EQ(entry.m_format, FMT_BMP);
}

} // namespace
