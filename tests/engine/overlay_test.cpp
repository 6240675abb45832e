/*
 * Tests how a camera picture gets its title band, text and logo, and how the stamped picture
 * reaches memory or disk. Each test edits the camera's event settings through ImageStoreCamera,
 * makes a picture with NewPicture, and then calls ApplyOverlay, StampCaptionGdi or StampPreview.
 * Pixels are read by rows counted from the top. The IEF_OVERLAYPENDING and IEF_SAVEPENDING flags
 * on the entry decide what the overlay does with a file already on disk. The disk tests also check
 * file bytes, formats, paths and file times.
 */
#include "engine/image_entry.h"
#include "engine/overlay_text.h"
#include "image_store_camera.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using qm::test::FileSizeLimit;
using qm::test::ImageStoreCamera;
using qm::test::ReadBytes;

// Capture time given to the pictures; the disk tests compare file times against it, and the later
// tests add offsets to it.
constexpr std::time_t kCaptureTime = 1734141786;
// Grey level the assertions expect wherever no band background, text or logo covers the picture.
constexpr BYTE kGrey = 0x80;

// Turns a row counted from the top into the y that GetPixelRGB is given here: in a 240-row
// picture, row 0 is read at y 239.
COLORREF PixelFromTop(const CImage& image, int x, int row) {
    BYTE red = 0, green = 0, blue = 0;
    image.GetPixelRGB(x, image.GetHeight() - 1 - row, red, green, blue);
    return RGB(red, green, blue);
}

// Rows (from the top) holding a pixel of the colour.
std::pair<int, int> RowsWithColour(const CImage& image, COLORREF colour) {
    // Both stay -1 when no pixel has the colour; callers test this with first >= 0.
    int first = -1;
    int last = -1;
    for (int row = 0; row < image.GetHeight(); ++row) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (PixelFromTop(image, x, row) == colour) {
                first = first < 0 ? row : first;
                last = row;
                // One matching pixel is enough for this row, so the scan moves on to the next row.
                break;
            }
        }
    }
    return {first, last};
}

class Overlay : public ::testing::Test {
protected:
    // Every test starts from a 16-high title font with blue text on white. The text can then be
    // found by its blue, and a band drawn outside the picture by its white. ScanAndRead runs after
    // the edit.
    Overlay() {
        m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            CEventSettings& settings = records.m_eventSettings;
            settings.m_titleText = "Front door";
            settings.m_titleFont.lfHeight = 16;
            settings.m_textColor = RGB(0, 0, 255);
            settings.m_backgroundColor = RGB(255, 255, 255);
        });
        m_camera.ScanAndRead();
    }

    ImageStoreCamera m_camera;
};

// Positions 1 and 4 put a 16-row band outside the 240-row picture, which gives 256 rows. Positions
// 2, 3 and 7 draw the band inside. pictureTop is the first picture row below a top outside band. A
// value of 0 makes the check use the row just above a bottom band, which is height - 1 - 16.
TEST_F(Overlay, TitlePositionPlacesTheBandAndTheText) {
    const struct {
        int position;
        int height;
        int bandFirst; // rows of the band, from the top
        int bandLast;
        int pictureTop;
    } cases[] = {
        {1, 256, 0, 15, 16},   // top, outside
        {2, 240, 0, 15, 0},    // top, inside
        {3, 240, 224, 239, 0}, // bottom, inside
        {4, 256, 240, 255, 0}, // bottom, outside
        {7, 240, 224, 239, 0}, // any other value: as bottom, inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_titlePosition = c.position;
        });
        // Clearing the stored title height makes ApplyOverlay measure the title again; afterwards
        // the document holds 16, the font's height.
        m_camera.Doc().SetTitleHeight(0);
        auto entry = m_camera.NewPicture(EVT_TIMER, kCaptureTime);
        // ApplyOverlay must clear this flag, which is checked below.
        entry->m_flags.fetch_or(IEF_OVERLAYPENDING);
        entry->ApplyOverlay();

        EXPECT_FALSE(entry->m_flags.load() & IEF_OVERLAYPENDING);
        // A picture that has no file keeps its stamped image in memory.
        ASSERT_EQ(entry->m_format, FMT_MEMORY);
        const CImage& stamped = *entry->GetImage();
        EXPECT_EQ(stamped.GetWidth(), 320);
        EXPECT_EQ(stamped.GetHeight(), c.height);
        EXPECT_EQ(m_camera.Doc().GetTitleHeight(), 16);
        auto [textFirst, textLast] = RowsWithColour(stamped, RGB(0, 0, 255));
        EXPECT_GE(textFirst, c.bandFirst);
        EXPECT_LE(textLast, c.bandLast);
        EXPECT_GT(textLast, textFirst);
        // Worked case: position 4 with height 256 checks row 239, the last picture row above the
        // band at rows 240 to 255, which is still grey.
        EXPECT_EQ(PixelFromTop(stamped, 0, c.pictureTop == 0 ? c.height - 1 - 16 : c.pictureTop),
                  RGB(kGrey, kGrey, kGrey));
        const bool outside = c.height == 256;
        // At the right edge of the band's first row, an outside band shows the white background,
        // while an inside band leaves the picture's grey.
        EXPECT_EQ(PixelFromTop(stamped, 319, c.bandFirst),
                  outside ? RGB(255, 255, 255) : RGB(kGrey, kGrey, kGrey));
    }
}

// An 8×8 black logo at (0,0) lies over the top inside band: its last pixel (7,7) is black, and
// (8,8), just past it, is not.
TEST_F(Overlay, LogoLiesOverTheTitle) {
    auto logo = qm::test::MakeGreyPicture(8, 8, 0);
    m_camera.Doc().SetLogo(std::move(logo));
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_titlePosition = 2;
        records.m_eventSettings.m_logoPosition = {0, 0};
    });
    auto entry = m_camera.NewPicture(EVT_TIMER, kCaptureTime);
    entry->ApplyOverlay();
    EXPECT_EQ(PixelFromTop(*entry->GetImage(), 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(PixelFromTop(*entry->GetImage(), 7, 7), RGB(0, 0, 0));
    EXPECT_EQ(PixelFromTop(*entry->GetImage(), 8, 8) != RGB(0, 0, 0), true);
}

TEST_F(Overlay, WithoutTitleThePictureKeepsItsSize) {
    m_camera.Doc().Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_addTitle = FALSE; });
    // The title is off for both drawing variants, so neither may change the height.
    for (DWORD gdi : {0u, 1u}) {
        m_camera.Doc().m_useGdi = gdi;
        // Position 1 would add an outside band, but with no title none may appear.
        m_camera.Doc().Records().Edit(
            [&](CCameraRecordSet& records) { records.m_eventSettings.m_titlePosition = 1; });
        auto entry = m_camera.NewPicture(EVT_TIMER, kCaptureTime);
        entry->ApplyOverlay();
        ASSERT_NE(entry->GetImage(), nullptr);
        EXPECT_EQ(entry->GetImage()->GetHeight(), 240);
        // The picture is not pushed down by a title that is not there.
        EXPECT_EQ(PixelFromTop(*entry->GetImage(), 0, 239), RGB(kGrey, kGrey, kGrey));
    }
}

// The logo covers the whole 320×16 top band, so blue text can show only if it is drawn after the
// logo.
TEST_F(Overlay, GdiVariantMeasuresEveryTimeAndOrdersLogoAndText) {
    m_camera.Doc().m_useGdi = 1;
    m_camera.Doc().SetTitleHeight(99); // never used by this variant
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_titlePosition = 2;
        records.m_eventSettings.m_textAlignment = kTitleAlignLeft;
        records.m_eventSettings.m_logoPosition = {0, 0};
    });
    m_camera.Doc().SetLogo(qm::test::MakeGreyPicture(320, 16, 0));
    for (DWORD logoOverText : {0u, 1u}) {
        m_camera.Doc().m_logoOverText = logoOverText;
        auto entry = m_camera.NewPicture(EVT_TIMER, kCaptureTime);
        // Calls the GDI stamp directly; with position 2 the band is inside, so the height stays
        // 240.
        entry->StampCaptionGdi();
        ASSERT_EQ(entry->GetImage()->GetHeight(), 240);
        auto [first, last] = RowsWithColour(*entry->GetImage(), RGB(0, 0, 255));
        // Under the logo, the text shows only when it is drawn last.
        EXPECT_EQ(first >= 0, logoOverText == 0) << logoOverText;
    }
}

// The first stamp runs while the file cannot be rewritten. The second stamp runs with nothing
// blocking it.
TEST_F(Overlay, PictureOnDiskIsRewrittenStampedOrKeptWhole) {
    auto entry = m_camera.NewPicture(EVT_TIMER, kCaptureTime);
    ASSERT_TRUE(entry->Save(FMT_BMP));
    const std::string path = entry->GetFullPath();
    const std::string original = ReadBytes(path);
    {
        // While full is in scope the stamped file cannot be written. The checks after the block
        // show that the file keeps its bytes, the entry stays a BMP on disk with no image in
        // memory, and the pending flag is cleared anyway.
        FileSizeLimit full;
        entry->m_flags.fetch_or(IEF_OVERLAYPENDING);
        entry->ApplyOverlay();
    }
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(entry->m_format, FMT_BMP);
    EXPECT_EQ(entry->GetImage(), nullptr);
    EXPECT_FALSE(entry->m_flags.load() & IEF_OVERLAYPENDING);

    // Called again without the pending flag, the overlay still rewrites the file. Its 256 rows
    // show that the default band lies outside, and the file time is set back to the capture time.
    entry->ApplyOverlay();
    CImage stamped;
    ASSERT_TRUE(stamped.Load(path));
    EXPECT_EQ(stamped.GetHeight(), 256);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, kCaptureTime);
}

// With its save pending, the stamped picture goes straight into the saved file; the unstamped
// file stays untouched until then and is replaced or removed by the save.
TEST_F(Overlay, PendingSaveWritesTheStampedPictureInsteadOfRewritingTheFile) {
    for (const int format : {FMT_JPG, FMT_BMP}) {
        // Adding the format to the time gives each pass its own picture and file time.
        auto entry = m_camera.NewPicture(EVT_TIMER, kCaptureTime + format);
        ASSERT_TRUE(entry->Save(FMT_BMP));
        const std::string bmp = entry->GetFullPath();
        const std::string original = ReadBytes(bmp);
        // With a save pending, the stamp waits for that save instead of rewriting the BMP now, so
        // the BMP's bytes stay the same.
        entry->m_flags.fetch_or(IEF_OVERLAYPENDING | IEF_SAVEPENDING);

        entry->ApplyOverlay();
        EXPECT_EQ(ReadBytes(bmp), original) << format;
        EXPECT_EQ(entry->m_format, FMT_BMP) << format;

        ASSERT_TRUE(entry->Save(format)) << format;
        EXPECT_EQ(entry->m_format, format);
        // Saving as JPEG removes the unstamped BMP; saving as BMP writes over it, so the file
        // still exists.
        EXPECT_EQ(std::filesystem::exists(bmp), format == FMT_BMP);
        CImage saved;
        ASSERT_TRUE(saved.Load(entry->GetFullPath())) << format;
        EXPECT_EQ(saved.GetHeight(), 256) << format;
        struct stat status {};
        ASSERT_EQ(stat(entry->GetFullPath().c_str(), &status), 0);
        EXPECT_EQ(status.st_mtime, kCaptureTime + format);
    }
}

TEST_F(Overlay, StampReachesTheOldFileWhenThePendingSaveFails) {
    auto entry = m_camera.NewPicture(EVT_TIMER, kCaptureTime);
    ASSERT_TRUE(entry->Save(FMT_BMP));
    const std::string bmp = entry->GetFullPath();
    // A folder where the JPEG should go: the save cannot put its file there.
    const std::string jpg = bmp.substr(0, bmp.size() - 3) + "jpg";
    std::filesystem::create_directory(jpg);
    entry->m_flags.fetch_or(IEF_OVERLAYPENDING | IEF_SAVEPENDING);

    entry->ApplyOverlay();
    // The save fails, and the entry keeps its BMP format and path. The stamp still reaches the old
    // BMP, which now has 256 rows, and the blocking folder stays empty.
    EXPECT_FALSE(entry->Save(FMT_JPG));
    EXPECT_EQ(entry->m_format, FMT_BMP);
    EXPECT_EQ(entry->GetFullPath(), bmp);
    CImage kept;
    ASSERT_TRUE(kept.Load(bmp));
    EXPECT_EQ(kept.GetHeight(), 256);
    EXPECT_TRUE(std::filesystem::is_empty(jpg));
}

TEST_F(Overlay, UnreadablePictureIsLeftAlone) {
    // Text bytes stored under a picture file name that ParseFileName accepts.
    std::ofstream(m_camera.Dir() + "ts_24-12-14_02-03-06.jpg") << "not a picture";
    CImageEntry entry;
    ASSERT_TRUE(
        entry.ParseFileName(m_camera.Doc().GetFolders().front().get(), "ts_24-12-14_02-03-06.jpg"));
    // Stamping an unreadable file must neither produce an image nor change the file.
    entry.ApplyOverlay();
    EXPECT_EQ(entry.GetImage(), nullptr);
    EXPECT_EQ(ReadBytes(entry.GetFullPath()), "not a picture");
}

TEST_F(Overlay, TitleKeywordsAreExpandedForTheRecord) {
    m_camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        // The title holds each picture's own time, formatted by the strftime-style pattern between
        // the tags.
        records.m_eventSettings.m_titleText = "&ImageTime%H:%M:%S&";
        records.m_eventSettings.m_titlePosition = 4;
    });
    auto night = m_camera.NewPicture(EVT_TIMER, kCaptureTime);
    // Worked: 3600*5 + 60*11 + 17 = 18677 seconds later, so the hours, minutes and seconds all
    // differ from the first picture.
    auto later = m_camera.NewPicture(EVT_TIMER, kCaptureTime + 3600 * 5 + 60 * 11 + 17);
    night->ApplyOverlay();
    later->ApplyOverlay();
    // Different times give different title pixels.
    const CImage& a = *night->GetImage();
    const CImage& b = *later->GetImage();
    bool differ = false;
    for (int x = 0; x < 320 && !differ; ++x) {
        // Rows 240 to 255 hold the bottom outside band of position 4, the only rows where the
        // titles differ.
        for (int row = 240; row < 256 && !differ; ++row) {
            differ = PixelFromTop(a, x, row) != PixelFromTop(b, x, row);
        }
    }
    EXPECT_TRUE(differ);
}

// A settings page's preview shows the title as the next stored picture will show it: the
// picture's tags read as for a picture taken now, not as typed.
TEST_F(Overlay, PreviewExpandsThePicturesTagsAsForAPictureTakenNow) {
    m_camera.Doc().Records().Edit(
        [](CCameraRecordSet& records) { records.m_eventSettings.m_titlePosition = 4; });
    const auto picture = qm::test::MakeGreyPicture(320, 240);
    // Each call stores a new title and clears the stored title height, so the two previews do not
    // share a height measured for the other text.
    auto previewOf = [&](const std::string& title) {
        m_camera.Doc().Records().Edit(
            [&](CCameraRecordSet& records) { records.m_eventSettings.m_titleText = title; });
        m_camera.Doc().SetTitleHeight(0);
        return StampPreview(*picture, m_camera.Doc());
    };
    char year[8] = {};
    const std::time_t now = std::time(nullptr);
    // The current year in local time, typed as plain text, is what the tag should expand to.
    std::strftime(year, sizeof year, "%Y", std::localtime(&now));
    const auto tagged = previewOf("&ImageTime%Y&");
    const auto literal = previewOf(year);
    ASSERT_TRUE(tagged && literal);
    // Compares the raw bits byte for byte, but only after the sizes match, so std::equal never
    // reads past the end of b.
    auto samePixels = [](const CImage& a, const CImage& b) {
        return a.GetImageSize() == b.GetImageSize() &&
               std::equal(a.GetBits(), a.GetBits() + a.GetImageSize(), b.GetBits());
    };
    EXPECT_TRUE(samePixels(*tagged, *literal));
}

} // namespace
