/*
 * Tests the application-wide services over open cameras: walking the documents in the order they
 * opened, asking whether any camera is monitoring, and running idle steps until every camera has
 * read its pictures. The Help tests put an xdg-open script first on PATH and check that the
 * manual's path reaches it, or that its failure is reported as a notice. Each camera here
 * registers itself on construction and leaves the walk when destroyed.
 */
#include "action_handler_fake_capture.h"
#include "engine/app_services.h"
#include "image_store_camera.h"
#include "platform/user_services.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

TEST(AppDocuments, WalkFollowsTheOrderOfOpeningAndEndsAtTheLastOrAClosedCamera) {
    EXPECT_EQ(CAppServices::GetFirstDocument(), nullptr);
    auto first = std::make_unique<qm::test::ImageStoreCamera>();
    qm::test::ImageStoreCamera second;
    qm::test::ImageStoreCamera third;

    EXPECT_EQ(CAppServices::GetFirstDocument(), &first->Doc());
    // A null start gives the first document, like GetFirstDocument.
    EXPECT_EQ(CAppServices::GetNextDocument(nullptr), &first->Doc());
    EXPECT_EQ(CAppServices::GetNextDocument(&first->Doc()), &second.Doc());
    EXPECT_EQ(CAppServices::GetNextDocument(&second.Doc()), &third.Doc());
    EXPECT_EQ(CAppServices::GetNextDocument(&third.Doc()), nullptr);

    const CQuillmereDoc* closed = &first->Doc();
    first.reset();
    // A closed camera is no longer in the walk, so asking for the one after it ends the walk.
    EXPECT_EQ(CAppServices::GetNextDocument(closed), nullptr);
    EXPECT_EQ(CAppServices::GetFirstDocument(), &second.Doc());
}

TEST(AppDocuments, CheckDocumentsTellsWhetherAnyCameraRuns) {
    qm::test::ImageStoreCamera idle;
    qm::test::ImageStoreCamera watching;
    qm::test::FakeCapture idleCapture{idle.Doc()};
    qm::test::FakeCapture watchingCapture{watching.Doc()};
    // No camera has started, so none runs.
    EXPECT_FALSE(CAppServices::CheckDocuments());
    ASSERT_TRUE(watching.Doc().m_actionHandler.Start());
    EXPECT_TRUE(CAppServices::CheckDocuments());
    watching.Doc().m_actionHandler.Stop();
    EXPECT_FALSE(CAppServices::CheckDocuments());
}

TEST(AppDocuments, IdleStepsGoOnUntilEveryCameraHasReadItsPictures) {
    qm::test::ImageStoreCamera cameras[2];
    for (auto& camera : cameras) {
        for (int second = 0; second < 4; ++second) {
            // Four pictures per camera, named a second apart in the folder's timestamp pattern.
            std::ofstream(camera.Dir() + "ts_24-12-14_02-03-0" + std::to_string(second) + ".jpg")
                << "picture";
        }
        camera.Doc().ScanImageFolder("", nullptr);
    }
    int steps = 0;
    // Stops after 100 steps so that an idle loop that never finishes fails the test instead of
    // hanging it.
    while (CAppServices::OnIdle(steps) && steps < 100) {
        ++steps;
    }
    // At least two steps, since there are two cameras to read.
    EXPECT_GE(steps, 2);
    for (auto& camera : cameras) {
        EXPECT_EQ(camera.Doc().GetImages().size(), 4u);
    }
}

TEST(AppDocuments, HelpOpensTheManualWithTheDesktopsOpener) {
    qm::test::TempDir bin;
    const std::filesystem::path record = bin / "opened.txt";
    {
        std::ofstream opener(bin / "xdg-open");
        // The script writes its arguments, one per line, to a part file and then renames it, so
        // WaitFor sees the record only once it is complete.
        opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".part'\n"
               << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    }
    // Owner permissions include execute, so the shell can run the script.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Putting the folder first on PATH makes this script the opener that is found.
    const std::string path = bin.Path().string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);

    CAppServices::OnHelpFinder();
    qm::test::WaitFor([&] { return std::filesystem::exists(record); }, std::chrono::seconds(10));
    std::ifstream opened(record);
    std::string argument;
    std::getline(opened, argument);
    // The first argument is the manual's path under the program folder.
    EXPECT_EQ(argument, CAppServices::GetAppDir() + "HttpRoot/manual/qlm.htm");
}

// Without a program for web pages the desktop's opener fails, and Help says so.
TEST(AppDocuments, HelpTellsWhenTheDesktopHasNoProgramForTheManual) {
    qm::test::TempDir bin;
    // Exiting with 3 makes the opener fail.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = bin.Path().string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    std::mutex mutex;
    std::vector<std::string> notices;
    // The notice callback and the polling both touch the vector, so each holds the mutex.
    qm::InstallUserServices({{}, {}, [&](const qm::Notice& notice) {
                                 std::lock_guard lock(mutex);
                                 notices.push_back(notice.text);
                             }});

    CAppServices::OnHelpFinder();
    EXPECT_TRUE(qm::test::WaitFor(
        [&] {
            std::lock_guard lock(mutex);
            return !notices.empty();
        },
        std::chrono::seconds(10)));
    // Removing the callback before reading means no notice can arrive while the vector is checked.
    qm::InstallUserServices({});
    std::lock_guard lock(mutex);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("HttpRoot/manual/qlm.htm"), std::string::npos);
}

} // namespace
