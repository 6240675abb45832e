#include "engine/gui/capture_wnd.h"
#include "html_view_fixture.h"
#include "netservices/gui/http_server.h"
#include "netservices/http_document_camera.h"
#include "platform/http_transfer.h"
#include "platform/private_temp_file.h"
#include "support/camera_window_fixture.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

using qm::test::kDriverSourceType;

// Frames are counted in turns with and without a load, so a machine that gets busier or calmer
// meanwhile weighs on both counts alike.
constexpr auto kTurn = 2s;
constexpr int kTurns = 5;

class CountingCaptureWnd : public CCaptureWnd {
public:
    using CCaptureWnd::CCaptureWnd;
    LRESULT OnNewFrame(WPARAM wParam, LPARAM lParam) override {
        ++m_frames;
        return CCaptureWnd::OnNewFrame(wParam, lParam);
    }
    int m_frames = 0;
};

struct LiveAnswer {
    long status = 0;
    std::chrono::duration<double> time{};
};

// A browser that fetches a camera's live picture again and again on a thread of its own, as a
// viewer does, and keeps how each answer went.
class LiveViewer {
public:
    explicit LiveViewer(std::string url)
        : m_thread([this, url = std::move(url)] {
              while (!m_stop) {
                  Fetch(url);
                  std::this_thread::sleep_for(kPace);
              }
          }) {}
    ~LiveViewer() {
        m_stop = true;
        m_thread.join();
    }
    std::vector<LiveAnswer> Answers() {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    static constexpr auto kPace = 100ms;

    void Fetch(const std::string& url) {
        qm::PrivateTempFile file("qm-live-", ".jpg");
        qm::HttpTransfer transfer;
        transfer.url = url;
        const auto start = std::chrono::steady_clock::now();
        const qm::HttpTransferResult result = qm::TransferToFile(transfer, file.Descriptor());
        std::lock_guard lock(m_mutex);
        m_answers.push_back({result.status, std::chrono::steady_clock::now() - start});
    }

    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<LiveAnswer> m_answers;
    std::thread m_thread;
};

// While the view loads, the same GUI thread runs a test-pattern camera and the web server that
// serves its live picture.
class HtmlViewLoad : public qm::test::HtmlViewTest {
protected:
    void SetUp() override {
        m_doc.SetDefaults();
        HtmlViewTest::SetUp();
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_motionCheckPeriod = 200;
            records.m_captureSettings.m_width = 160;
            records.m_captureSettings.m_height = 120;
            records.m_captureSettings.m_resetFormat = TRUE;
            records.m_eventSettings.m_addTitle = FALSE;
        });
        std::filesystem::create_directories(m_dir / "images");
        m_doc.ScanImageFolder("", nullptr);
        m_camera = qm::test::NewCaptureWindow<CountingCaptureWnd>(m_frame, m_doc);
        m_camera->SetSize(0, 440, 160, 120);
        ASSERT_TRUE(m_camera->SetSource("Test Pattern", kDriverSourceType));
        CHttpServerSettings settings;
        settings.root = m_webRoot.Path().string();
        settings.port = 0;
        m_server = std::make_unique<CHttpServer>(settings, &m_cameras);
        ASSERT_TRUE(m_server->Start());
        StartPeer();
        MakeView();
        ASSERT_TRUE(WaitIdle());
    }
    void TearDown() override {
        m_server.reset();
        HtmlViewTest::TearDown();
    }

    std::string LiveUrl() const {
        return "http://127.0.0.1:" + std::to_string(m_server->GetPort()) + "/Doc$1/live.jpg";
    }

    // The camera's frames a second over a turn of the GUI thread's events.
    double FrameRate() {
        const int before = m_camera->m_frames;
        const auto start = std::chrono::steady_clock::now();
        qm::test::RunEventsFor(kTurn);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        return (m_camera->m_frames - before) / spent.count();
    }

    qm::test::TempDir m_webRoot;
    CountingCaptureWnd* m_camera = nullptr;
    CDocumentCameraDirectory m_cameras;
    std::unique_ptr<CHttpServer> m_server;
};

TEST_F(HtmlViewLoad, CameraAndWebServerGoOnWhileASilentOrSlowServerLoads) {
    qm::test::WriteAll(m_served / "slow.htm",
                       "<html><body>a page at a byte a second</body></html>");
    for (const std::string path : {"/silent", "/slow/slow.htm"}) {
        SCOPED_TRACE(path);
        double idle = 0;
        double loading = 0;
        std::vector<LiveAnswer> answers;
        {
            LiveViewer viewer(LiveUrl());
            for (int turn = 0; turn < kTurns; ++turn) {
                idle += FrameRate();
                Go(Url(path));
                loading += FrameRate();
                EXPECT_TRUE(m_view->IsBusy());
                RunCommand(ID_HTML_STOP);
                EXPECT_FALSE(m_view->IsBusy());
            }
            answers = viewer.Answers();
        }
        EXPECT_GT(idle, 0);
        EXPECT_GE(loading, 0.9 * idle) << loading / kTurns << " frames a second while loading, "
                                       << idle / kTurns << " without";
        EXPECT_GT(answers.size(), 10u);
        for (const LiveAnswer& answer : answers) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_LT(answer.time.count(), 0.5);
        }
    }
}

} // namespace
