#include "engine/image_entry.h"
#include "image_store_camera.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using qm::test::ImageStoreCamera;

// Buffer types 0 and 1 stamp on the GUI thread, buffer type 2 on the image worker: both at once
// while the settings sheet changes the title.
TEST(OverlayThreads, GuiThreadAndWorkerStampWhileTheTitleChanges) {
    ImageStoreCamera camera;
    camera.ScanAndRead();
    std::vector<std::unique_ptr<CImageEntry>> guiPictures, workerPictures;
    for (int i = 0; i < 8; ++i) {
        guiPictures.push_back(camera.NewPicture(EVT_MOTION, 1734141786 + i, 160, 120));
        workerPictures.push_back(camera.NewPicture(EVT_TIMER, 1734141786 + i, 160, 120));
    }

    std::thread worker([&] {
        for (auto& entry : workerPictures) {
            entry->ApplyOverlay();
        }
    });
    for (std::size_t i = 0; i < guiPictures.size(); ++i) {
        {
            auto lock = camera.Doc().LockSettings();
            camera.Doc().m_eventSettings.m_titleText = "Camera " + std::to_string(i);
        }
        camera.Doc().SetTitleHeight(0);
        guiPictures[i]->ApplyOverlay();
    }
    worker.join();

    for (const auto* pictures : {&guiPictures, &workerPictures}) {
        for (const auto& entry : *pictures) {
            ASSERT_NE(entry->GetImage(), nullptr);
            EXPECT_EQ(entry->GetImage()->GetWidth(), 160);
            EXPECT_GT(entry->GetImage()->GetHeight(), 120);
        }
    }
}

} // namespace
