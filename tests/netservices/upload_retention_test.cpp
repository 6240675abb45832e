#include "engine/image_worker.h"
#include "engine/status_text.h"
#include "netservices/dial_up_manager.h"
#include "netservices/network_transports.h"
#include "netservices/upload_test_run.h"
#include "platform/dispatch_wait.h"
#include "support/held_port.h"
#include "support/scoped_engine_services.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qm::test::UploadMode;
using qm::test::UploadRun;
using Names = std::vector<std::string>;

// A camera that publishes its three newest timer pictures and keeps only one timer picture by
// its count limit; its image worker runs between the uploads.
class UploadRetention : public testing::Test {
protected:
    UploadRetention() {
        m_run.ChangeSettings([](CCameraRecordSet& records) {
            records.m_eventSettings.m_limitTimerPictures = TRUE;
            records.m_eventSettings.m_timerPicturesKept = 1;
            records.m_eventSettings.m_freeSpaceMinimum = 0;
        });
        qm::test::TestCamera& camera = m_run.Camera();
        m_host.BindCamera(camera, camera.Records(), camera.m_actionHandler);
        m_host.m_listView = camera.GetListView();
        m_host.m_debug = TRUE;
    }

    // Runs the image worker until it rests: two idle progress lines alike in a row.
    void RunWorkerToRest() {
        m_status.m_lines.clear();
        m_host.m_stop.Reset();
        qm::WorkerThread worker;
        worker.Start([this] { ImageWorkerThread(m_host); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool rested = false;
        m_run.AnswerWhile([&] {
            const Names& lines = m_status.m_lines;
            rested = lines.size() >= 2 && lines.back().find("Rest: 0,") != std::string::npos &&
                     lines.back() == lines[lines.size() - 2];
            return !rested && std::chrono::steady_clock::now() < deadline;
        });
        m_host.Stop();
        worker.Join();
        EXPECT_TRUE(rested);
    }

    Names Kept() {
        Names names;
        for (const auto& record : m_run.Camera().GetImages()) {
            names.push_back(record->BuildFileName());
        }
        return names;
    }
    Names Marked() {
        Names names;
        for (const auto& record : m_run.Camera().GetImages()) {
            if (record->m_flags.load() & (IEF_UPLOAD | IEF_UPLOADED)) {
                names.push_back(record->BuildFileName());
            }
        }
        return names;
    }

    struct StatusView : qm::MessageTarget {
        LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
            if (message == UM_SETSTATUSTEXT) {
                m_lines.push_back(*reinterpret_cast<const std::string*>(wParam));
            }
            return 0;
        }
        Names m_lines;
    };

    UploadRun m_run{UploadMode::Folder};
    CImageWorkerHost m_host;
    StatusView m_status;
    qm::WindowHandle m_statusHandle{m_status};
    // The camera's own upload job is the network services' one.
    CDialUpManager m_dialUp;
    qm::test::ScopedEngineServices m_wired{
        {.transports = MakeNetworkTransports(m_dialUp), .statusWindow = m_statusHandle.Get()}};
};

// An FTP server that accepts and never answers keeps the camera's upload running for its whole
// time limit, try after try; meanwhile the count limit removes every picture the upload does
// not send, and the picture files go with them.
TEST_F(UploadRetention, TheCountLimitKeepsItsLimitWhileAnUploadCannotFinish) {
    qm::test::HeldPort silent;
    m_run.ChangeSettings([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_timerPicturesKept = 3;
        records.m_uploadSettings.m_uploadOn = TRUE;
        records.m_uploadSettings.m_rateLimitOn = FALSE;
        records.m_uploadSettings.m_server = "ftp://127.0.0.1:" + std::to_string(silent.Port());
    });
    qm::test::TestCamera& camera = m_run.Camera();
    for (int second = 0; second < 9; ++second) {
        m_run.AddTimerPicture(second);
    }
    // The newest picture's work starts the upload as the worker completes it.
    camera.AddPicture(EVT_TIMER, 9, IEF_ACTIONSPENDING, "", "picture 9");
    camera.m_actionHandler.SetUploadDue();

    m_host.m_stop.Reset();
    qm::WorkerThread worker;
    worker.Start([this] { ImageWorkerThread(m_host); });
    m_run.AnswerWhile([&] {
        return !camera.m_actionHandler.IsUploadRunning() ||
               camera.GetImageCountOfType(EVT_TIMER) > 3;
    });
    // Within the first try's time limit: the upload still waits for the server's greeting.
    EXPECT_TRUE(camera.m_actionHandler.IsUploadRunning());
    m_host.Stop();
    worker.Join();
    camera.m_actionHandler.DeleteUploadJob();
    EXPECT_EQ(camera.GetImageCountOfType(EVT_TIMER), 3);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(camera.Dir())) {
        files += entry.path().filename().string().starts_with("ts_");
    }
    EXPECT_EQ(files, 3u);
}

TEST_F(UploadRetention, PublishedPicturesOutliveTheCountLimitUntilAPageDropsThem) {
    Names pictures;
    for (int second = 0; second < 5; ++second) {
        pictures.push_back(m_run.AddTimerPicture(second));
    }

    m_run.Upload();
    const Names onPage = {pictures[2], pictures[3], pictures[4]};
    EXPECT_EQ(Marked(), onPage);
    RunWorkerToRest();
    EXPECT_EQ(Kept(), onPage);
    EXPECT_FALSE(std::filesystem::exists(m_run.Camera().Dir() + pictures[0]));
    EXPECT_TRUE(std::filesystem::exists(m_run.Camera().Dir() + pictures[2]));

    // The next page shows the three newest again; the picture it dropped may go.
    pictures.push_back(m_run.AddTimerPicture(5));
    m_run.Upload();
    const Names nextPage = {pictures[3], pictures[4], pictures[5]};
    EXPECT_EQ(Marked(), nextPage);
    RunWorkerToRest();
    EXPECT_EQ(Kept(), nextPage);

    // A page that lists no picture any more lets the count limit have its way.
    m_run.SetTemplate("no pictures");
    m_run.Upload();
    EXPECT_EQ(Marked(), Names{});
    RunWorkerToRest();
    EXPECT_EQ(Kept(), Names{pictures[5]});
}

} // namespace
