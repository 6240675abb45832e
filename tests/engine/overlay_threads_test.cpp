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
        camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_titleText = "Camera " + std::to_string(i);
        });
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

// The web server stamps its live picture on its own threads while a settings window replaces the
// camera's logo: every stamp uses one whole logo, the old or the new one.
TEST(OverlayThreads, TheLivePictureIsStampedWhileTheLogoIsReplaced) {
    ImageStoreCamera camera;
    camera.ScanAndRead();
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_addTitle = FALSE;
        records.m_eventSettings.m_logoPosition = {0, 0};
    });
    camera.Doc().SetLogo(qm::test::MakeGreyPicture(32, 32, 0x10));
    std::vector<std::unique_ptr<CImageEntry>> live;
    for (int i = 0; i < 40; ++i) {
        live.push_back(camera.NewPicture(EVT_TEMPORARY, 1734141786 + i, 160, 120));
    }

    std::thread server([&] {
        for (auto& entry : live) {
            entry->ApplyOverlay();
        }
    });
    for (int i = 0; i < 40; ++i) {
        camera.Doc().SetLogo(qm::test::MakeGreyPicture(32, 32, i % 2 ? 0x10 : 0x20));
    }
    server.join();

    for (const auto& entry : live) {
        ASSERT_NE(entry->GetImage(), nullptr);
        const CImage& picture = *entry->GetImage();
        // Rows are stored bottom up: the logo's corner is at the start of the last row.
        const BYTE corner = picture.GetBits()[(picture.GetHeight() - 1) * picture.GetEffWidth()];
        EXPECT_TRUE(corner == 0x10 || corner == 0x20) << int(corner);
    }
}

} // namespace
