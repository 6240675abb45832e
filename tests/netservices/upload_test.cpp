#include "engine/action_handler.h"
#include "engine/status_text.h"
#include "netservices/upload_test_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using qm::test::UploadMode;
using qm::test::UploadRun;
using Files = std::map<std::string, std::string>;

class Upload : public testing::TestWithParam<UploadMode> {};

std::string Page(const std::vector<std::string>& names) {
    std::string page;
    for (const std::string& name : names) {
        page += name + "\n";
    }
    return page;
}

// Run after run the target holds exactly the published pictures and page, and the list file
// says what lies there under which name.
TEST_P(Upload, RunsPublishWhatThePageLists) {
    UploadRun run(GetParam());
    std::vector<std::string> pictures;
    for (int i = 0; i < 3; ++i) {
        pictures.push_back(run.AddTimerPicture(i));
    }
    auto staticNames = [&](BOOL on, BOOL deleteOld) {
        run.ChangeSettings([&](CCameraRecordSet& records) {
            records.m_htmlSettings.m_staticNames = on;
            records.m_uploadSettings.m_deleteOldFiles = deleteOld;
        });
    };
    auto line = [&](int picture, const std::string& name) {
        return pictures[picture] + "=" + name;
    };
    auto file = [&](int picture) { return pictures[picture]; };
    auto bytes = [](int picture) { return "picture " + std::to_string(picture); };

    // Static names: each picture is put under its file name and moved to its numbered name.
    run.Upload();
    EXPECT_EQ(run.TargetFiles(),
              (Files{{"qlm_ts.jpg", bytes(2)},
                     {"qlm_ts1.jpg", bytes(1)},
                     {"qlm_ts2.jpg", bytes(0)},
                     {"cam.htm", Page({"qlm_ts2.jpg", "qlm_ts1.jpg", "qlm_ts.jpg"})}}));
    EXPECT_EQ(run.ListLines(),
              (std::vector<std::string>{run.ListTarget(), line(0, "qlm_ts2.jpg"),
                                        line(1, "qlm_ts1.jpg"), line(2, "qlm_ts.jpg")}));

    // A new picture moves the others one name up, the oldest first; the one that left the page
    // is no longer listed.
    pictures.push_back(run.AddTimerPicture(3));
    run.Upload();
    EXPECT_EQ(run.TargetFiles(),
              (Files{{"qlm_ts.jpg", bytes(3)},
                     {"qlm_ts1.jpg", bytes(2)},
                     {"qlm_ts2.jpg", bytes(1)},
                     {"cam.htm", Page({"qlm_ts2.jpg", "qlm_ts1.jpg", "qlm_ts.jpg"})}}));
    EXPECT_EQ(run.ListLines(),
              (std::vector<std::string>{run.ListTarget(), line(1, "qlm_ts2.jpg"),
                                        line(2, "qlm_ts1.jpg"), line(3, "qlm_ts.jpg")}));

    // Without static names the pictures are put again under their own names.
    staticNames(FALSE, TRUE);
    run.Upload();
    Files expected = {{"qlm_ts.jpg", bytes(3)},
                      {"qlm_ts1.jpg", bytes(2)},
                      {"qlm_ts2.jpg", bytes(1)},
                      {file(1), bytes(1)},
                      {file(2), bytes(2)},
                      {file(3), bytes(3)},
                      {"cam.htm", Page({file(1), file(2), file(3)})}};
    EXPECT_EQ(run.TargetFiles(), expected);
    EXPECT_EQ(run.ListLines(), (std::vector<std::string>{run.ListTarget(), line(1, file(1)),
                                                         line(2, file(2)), line(3, file(3))}));

    // A picture that left the page is deleted from the target...
    pictures.push_back(run.AddTimerPicture(4));
    run.Upload();
    expected.erase(file(1));
    expected[file(4)] = bytes(4);
    expected["cam.htm"] = Page({file(2), file(3), file(4)});
    EXPECT_EQ(run.TargetFiles(), expected);

    // ...unless old files are kept.
    staticNames(FALSE, FALSE);
    pictures.push_back(run.AddTimerPicture(5));
    run.Upload();
    expected[file(5)] = bytes(5);
    expected["cam.htm"] = Page({file(3), file(4), file(5)});
    EXPECT_EQ(run.TargetFiles(), expected);
    EXPECT_EQ(run.ListLines(), (std::vector<std::string>{run.ListTarget(), line(3, file(3)),
                                                         line(4, file(4)), line(5, file(5))}));
    EXPECT_EQ(run.m_released, std::vector<DWORD>(5, CActionHandler::kUploadUser));
}

// Names that go round, as a list from an earlier page order may leave them: one picture steps
// aside before the other takes its name, and each name ends up holding its own picture.
TEST_P(Upload, NamesGoingRoundEachEndWithTheirOwnPicture) {
    UploadRun run(GetParam());
    const std::string older = run.AddTimerPicture(0);
    const std::string newer = run.AddTimerPicture(1);
    run.Upload();
    const std::filesystem::path target = run.Target();
    std::filesystem::rename(target / "qlm_ts.jpg", target / "swap");
    std::filesystem::rename(target / "qlm_ts1.jpg", target / "qlm_ts.jpg");
    std::filesystem::rename(target / "swap", target / "qlm_ts1.jpg");
    std::ofstream(run.ListFile(), std::ios::binary) << "Last Update: 01/01/24 00:00:00\r\n"
                                                    << run.ListTarget() << "\r\n"
                                                    << older << "=qlm_ts.jpg\r\n"
                                                    << newer << "=qlm_ts1.jpg\r\n";
    run.Upload();
    EXPECT_EQ(run.TargetFiles(), (Files{{"qlm_ts.jpg", "picture 1"},
                                        {"qlm_ts1.jpg", "picture 0"},
                                        {"cam.htm", Page({"qlm_ts1.jpg", "qlm_ts.jpg"})}}));
    EXPECT_EQ(run.ListLines(), (std::vector<std::string>{run.ListTarget(), older + "=qlm_ts1.jpg",
                                                         newer + "=qlm_ts.jpg"}));
}

// A list file made for another target says nothing about this one: everything is put again.
TEST_P(Upload, ListFileOfAnotherTargetIsIgnored) {
    UploadRun run(GetParam());
    std::string picture = run.AddTimerPicture(0);
    std::ofstream(run.ListFile(), std::ios::binary)
        << "Last Update: 01/01/24 00:00:00\r\nftp://elsewhere/\r\n"
        << picture << "=qlm_ts.jpg\r\n";
    run.Upload();
    EXPECT_EQ(run.TargetFiles(),
              (Files{{"qlm_ts.jpg", "picture 0"}, {"cam.htm", Page({"qlm_ts.jpg"})}}));
}

// A run whose page lists no picture makes one pass and publishes the page.
TEST_P(Upload, PageWithoutPicturesIsPublished) {
    UploadRun run(GetParam());
    run.SetTemplate("no pictures");
    run.Upload();
    EXPECT_EQ(run.TargetFiles(), (Files{{"cam.htm", "no pictures"}}));
    // The page needs no list; the run asks only to give back its (absent) upload marks.
    EXPECT_EQ(run.Camera().View().m_listRequests, 1);
    std::string log = run.Uploader().GetLogText();
    size_t put = log.find("Upload file cam.htm.tmp: OK\r\n");
    EXPECT_NE(put, std::string::npos);
    EXPECT_EQ(put, log.rfind("Upload file cam.htm.tmp"));
    EXPECT_EQ(run.Uploader().GetProgress(), 100);
}

// The main frame hears of each handled picture and of the end of a run, with the camera.
TEST(UploadStatus, PostedToTheMainFrameUntilAStop) {
    struct MainFrame : qm::MessageTarget {
        LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
            if (message == UM_UPLOADSTATUS) {
                cameras.push_back(wParam);
            }
            return 0;
        }
        std::vector<WPARAM> cameras;
        qm::WindowHandle handle{*this};
    } frame;
    SetStatusWindow(frame.handle.Get());
    UploadRun run(UploadMode::Folder);
    run.AddTimerPicture(0);
    run.AddTimerPicture(1);
    run.Upload();
    // Two puts and two renames in the first pass, the ends of both passes, the end of the run.
    EXPECT_EQ(frame.cameras, std::vector<WPARAM>(7, run.Camera().GetMessageKey()));

    frame.cameras.clear();
    run.Uploader().RequestStop();
    run.Upload();
    EXPECT_TRUE(frame.cameras.empty());
    SetStatusWindow(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, Upload,
                         testing::Values(UploadMode::Folder, UploadMode::PassiveFtp,
                                         UploadMode::ActiveFtp),
                         qm::test::UploadModeName);

} // namespace
