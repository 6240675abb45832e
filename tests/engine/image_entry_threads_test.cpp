#include "engine/image_entry.h"
#include "image_store_camera.h"
#include "imaging/image.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A window copies a record's picture while the image worker stamps, replaces and saves it: the
// copy under the record's lock always sees a whole picture or none. The list names the record
// without the lock meanwhile.
TEST(ImageEntryLock, CopyingThePictureWhileTheWorkerReplacesAndSavesIt) {
    qm::test::ImageStoreCamera camera;
    camera.ScanAndRead();
    std::unique_ptr<CImageEntry> entry = camera.NewPicture(EVT_TIMER, 1734141786, 64, 48);
    ASSERT_TRUE(entry);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int round = 0; round < 40; ++round) {
            entry->SetImage(
                qm::test::MakeGreyPicture(64 + round % 2 * 16, 48, static_cast<BYTE>(round)));
            entry->ApplyOverlay();
            entry->Save(FMT_BMP);
        }
        done = true;
    });
    int copies = 0;
    while (!done.load()) {
        EXPECT_TRUE(entry->BuildFileName().starts_with("ts_"));
        auto lock = entry->LockImage();
        if (const CImage* picture = entry->GetImage()) {
            CImage copy(*picture);
            EXPECT_TRUE(copy.IsValid());
            EXPECT_EQ(copy.GetImageSize(), picture->GetImageSize());
            ++copies;
        } else {
            CImage loaded;
            EXPECT_TRUE(loaded.Load(entry->GetFullPath()));
        }
    }
    worker.join();
    RecordProperty("copies", copies);
}

} // namespace
