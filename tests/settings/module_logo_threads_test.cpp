#include "engine/image_worker_view.h"
#include "imaging/image_type.h"
#include "platform/tick_clock.h"
#include "settings/document_logo.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using qm::test::WorkerCamera;

struct Colour {
    BYTE blue, green, red;
    bool operator==(const Colour&) const = default;
};

// Large enough that stamping one picture outlasts the test thread's turn at the messages, so
// a logo replaced without the hold would be replaced while the worker stamps.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr Colour kRed{0, 0, 255};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{255, 0, 0};

// A logo of one colour, as large as the pictures, so that it covers them wholly.
std::string WriteLogo(const std::string& folder, const char* name, Colour colour) {
    CImage logo;
    logo.Create(kWidth, kHeight, 24, -1);
    BYTE* bits = logo.GetBits();
    for (DWORD i = 0; i + 2 < logo.GetImageSize(); i += 3) {
        bits[i] = colour.blue;
        bits[i + 1] = colour.green;
        bits[i + 2] = colour.red;
    }
    const std::string path = folder + name;
    EXPECT_TRUE(logo.SaveAs(path, kImageTypeBmp));
    return path;
}

void UseLogo(CQuillmereDoc& doc, const std::string& path) {
    doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_logoFile = path; });
    RebuildDocumentLogo(doc);
}

Colour StoredColour(const CImageEntry& record) {
    CImage picture;
    if (!picture.Load(record.GetFullPath()) || !picture.GetBits()) {
        return {};
    }
    const BYTE* bits = picture.GetBits();
    return {bits[0], bits[1], bits[2]};
}

// The module window holds the camera's image worker while it is open, possibly while the worker
// is stamping a picture; the title/logo page then replaces the logo twice, the second one being
// applied. Pictures that waited for their stamp get the applied logo once the worker runs again;
// those stamped before the hold keep the logo of their time.
TEST(ModuleLogoThreads, PicturesWaitingForTheirStampGetTheLogoInForceWhenTheWorkerRunsAgain) {
    WorkerCamera camera;
    CQuillmereDoc& doc = camera.Doc();
    const std::string red = WriteLogo(camera.Dir(), "red.bmp", kRed);
    const std::string green = WriteLogo(camera.Dir(), "green.bmp", kGreen);
    const std::string blue = WriteLogo(camera.Dir(), "blue.bmp", kBlue);
    doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_freeSpaceMinimum = 0;
        records.m_eventSettings.m_limitTimerPictures = FALSE;
        records.m_eventSettings.m_imageType = 0;
        records.m_eventSettings.m_addTitle = FALSE;
        records.m_eventSettings.m_addLogo = TRUE;
        records.m_eventSettings.m_logoPosition = {0, 0};
    });
    UseLogo(doc, red);
    ASSERT_NE(doc.GetLogo(), nullptr);

    std::vector<CImageEntry*> pictures;
    for (int i = 0; i < 24; ++i) {
        auto entry = camera.NewPicture(EVT_MOTION, qm::CurrentTime() - 200 + i, kWidth, kHeight);
        ASSERT_NE(entry, nullptr);
        pictures.push_back(camera.Add(std::move(entry), IEF_OVERLAYPENDING | IEF_SAVEPENDING));
    }
    auto stamped = [&] {
        int count = 0;
        for (const CImageEntry* record : pictures) {
            count += (record->m_flags.load() & IEF_OVERLAYPENDING) == 0;
        }
        return count;
    };
    camera.StartWorker();
    ASSERT_TRUE(camera.RunUntil([&] { return stamped() >= 3; }));
    camera.StopWorker(); // the window opens

    std::map<const CImageEntry*, Colour> expected;
    for (const CImageEntry* record : pictures) {
        const bool waiting = (record->m_flags.load() & IEF_OVERLAYPENDING) != 0;
        expected[record] = waiting ? kBlue : kRed;
    }
    UseLogo(doc, green);
    UseLogo(doc, blue);
    camera.StartWorker(); // the window closes after Apply
    ASSERT_TRUE(camera.RunUntil([&] {
        for (const CImageEntry* record : pictures) {
            if (record->m_flags.load() != 0) {
                return false;
            }
        }
        return true;
    }));
    camera.StopWorker();

    int waited = 0;
    for (const CImageEntry* record : pictures) {
        EXPECT_TRUE(StoredColour(*record) == expected[record]) << record->GetFullPath();
        waited += expected[record] == kBlue;
    }
    EXPECT_GT(waited, 0) << "some pictures were still waiting when the window opened";
}

} // namespace
