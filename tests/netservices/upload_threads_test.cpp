/*
 * Runs four uploads of one camera into a plain server folder while the test thread, acting as the
 * GUI thread, changes the pictures between its answers to the upload's requests. Each run must end
 * within two minutes, each must release its connection once, and a Destination.htm file must reach
 * the server.
 */
#include "netservices/ftp_uploader.h"
#include "platform/dispatch_queue.h"
#include "support/queue_events.h"
#include "support/test_camera.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The upload builds its page and publishes pictures while the GUI thread adds pictures,
// deletes them and rescans the image folder between its answers.
TEST(UploadThreads, RunWhileTheGuiThreadChangesThePictures) {
    qm::DispatchQueue queue;
    qm::test::TestCamera camera;
    qm::test::TempDir files;
    qm::test::TempDir server;
    std::ofstream(files / "page.tpl") << "<!TableEntryStart Max=5>&ImageName&\n<!TableEntryEnd>";
    camera.Records().Edit([&](CCameraRecordSet& records) {
        records.m_htmlSettings.m_templateFile = (files / "page.tpl").string();
        records.m_captureSettings.m_motionCheckPeriod = 0;
        records.m_uploadSettings.m_server = server.Path().string();
        records.m_uploadSettings.m_serverFolder = "";
    });
    CFtpUploader uploader(&camera);
    uploader.SetPassPause(std::chrono::milliseconds(2));
    int released = 0;
    uploader.SetConnectionRelease([&](DWORD) { ++released; });

    constexpr int kRuns = 4;
    int second = 0;
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_TRUE(uploader.StartUpload());
        // Between two answers the GUI thread changes the pictures.
        ASSERT_TRUE(qm::test::RunQueueUntil(
            queue,
            [&] {
                // Each turn adds a picture one second newer than the last; on every third second
                // the first record is also dropped and its file deleted, so a pass may meet
                // pictures that have vanished.
                camera.AddPicture(EVT_TIMER, ++second, 0, "", "picture");
                if (second % 3 == 0) {
                    auto removed = camera.RemoveImage(0);
                    std::filesystem::remove(removed->GetFullPath());
                }
                if (second % 7 == 0) {
                    // Every seventh second the folder is rescanned, and OnIdle is pumped until it
                    // reports no more work.
                    camera.ScanImageFolder("", nullptr);
                    while (camera.OnIdle()) {
                    }
                }
                return !uploader.IsRunning();
            },
            std::chrono::minutes(2)));
        // The run is awaited before the next StartUpload, which must succeed each time.
        uploader.WaitForEnd();
    }
    // The release callback fires once per run.
    EXPECT_EQ(released, kRuns);
    EXPECT_TRUE(std::filesystem::exists(server / "Destination.htm"));
}

} // namespace
