#include "netservices/ftp_uploader.h"
#include "netservices/upload_test_camera.h"
#include "platform/dispatch_queue.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The upload builds its page and publishes pictures while the GUI thread adds pictures,
// deletes them and rescans the image folder between its answers.
TEST(UploadThreads, RunWhileTheGuiThreadChangesThePictures) {
    qm::DispatchQueue queue;
    qm::test::UploadTestCamera camera;
    qm::test::TempDir files;
    qm::test::TempDir server;
    std::ofstream(files / "page.tpl") << "<!TableEntryStart Max=5>&ImageName&\n<!TableEntryEnd>";
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_htmlSettings.m_templateFile = (files / "page.tpl").string();
        records.m_captureSettings.m_motionCheckPeriod = 0;
        records.m_uploadSettings.m_server = server.Path().string();
        records.m_uploadSettings.m_serverFolder = "";
    });
    CFtpUploader uploader(&camera.Doc());
    uploader.SetPassPause(std::chrono::milliseconds(2));
    int released = 0;
    uploader.SetConnectionRelease([&](DWORD) { ++released; });

    constexpr int kRuns = 4;
    int second = 0;
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_TRUE(uploader.StartUpload());
        while (uploader.IsRunning()) {
            queue.RunNext(std::chrono::milliseconds(5));
            camera.AddPicture(EVT_TIMER, ++second, 0, "", "picture");
            if (second % 3 == 0) {
                auto removed = camera.Doc().RemoveImage(0);
                std::filesystem::remove(removed->GetFullPath());
            }
            if (second % 7 == 0) {
                camera.Doc().ScanImageFolder("", nullptr);
                while (camera.Doc().OnIdle()) {
                }
            }
        }
        uploader.WaitForEnd();
    }
    EXPECT_EQ(released, kRuns);
    EXPECT_TRUE(std::filesystem::exists(server / "Destination.htm"));
}

} // namespace
