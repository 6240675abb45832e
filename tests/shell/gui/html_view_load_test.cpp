#include "engine/gui/capture_wnd.h"
#include "html_view_fixture.h"
#include "netservices/gui/http_server.h"
#include "netservices/http_document_camera.h"
#include "platform/http_transfer.h"
#include "platform/private_temp_file.h"
#include "support/camera_window_fixture.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

using qm::test::kDriverSourceType;

// What the camera and the web server must go on doing while a load waits: a load that held the
// GUI thread would let neither happen before it ended.
constexpr int kFramesMeanwhile = 5;
constexpr size_t kAnswersMeanwhile = 5;

class CountingCaptureWnd : public CCaptureWnd {
public:
    using CCaptureWnd::CCaptureWnd;
    LRESULT OnNewFrame(WPARAM wParam, LPARAM lParam) override {
        ++m_frames;
        return CCaptureWnd::OnNewFrame(wParam, lParam);
    }
    int m_frames = 0;
};

// A browser that fetches a camera's live picture again and again on a thread of its own, as a
// viewer does, and keeps the status of each answer.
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
    std::vector<long> Answers() {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    static constexpr auto kPace = 100ms;

    void Fetch(const std::string& url) {
        qm::PrivateTempFile file("qm-live-", ".jpg");
        qm::HttpTransfer transfer;
        transfer.url = url;
        const qm::HttpTransferResult result = qm::TransferToFile(transfer, file.Descriptor());
        std::lock_guard lock(m_mutex);
        m_answers.push_back(result.status);
    }

    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<long> m_answers;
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

    qm::test::TempDir m_webRoot;
    CountingCaptureWnd* m_camera = nullptr;
    CDocumentCameraDirectory m_cameras;
    std::unique_ptr<CHttpServer> m_server;
};

// The GUI thread goes on while the view waits on a silent server or one that sends a byte a
// second: within the load the camera takes its frames and the web server answers a viewer.
TEST_F(HtmlViewLoad, CameraAndWebServerGoOnWhileASilentOrSlowServerLoads) {
    qm::test::WriteAll(m_served / "slow.htm",
                       "<html><body>a page at a byte a second</body></html>");
    LiveViewer viewer(LiveUrl());
    // The camera is served once its first picture is there; from then on every answer is one.
    const auto servedIn = [](const std::vector<long>& answers) {
        return static_cast<size_t>(std::count(answers.begin(), answers.end(), 200));
    };
    const auto served = [&] { return servedIn(viewer.Answers()); };
    ASSERT_TRUE(qm::test::RunEventsUntil([&] { return served() > 0; }));
    const std::vector<long> first = viewer.Answers();
    const size_t beforeServed = first.size() - servedIn(first);
    for (const std::string path : {"/silent", "/slow/slow.htm"}) {
        SCOPED_TRACE(path);
        Go(Url(path));
        const int frames = m_camera->m_frames;
        const size_t answers = served();
        EXPECT_TRUE(qm::test::RunEventsUntil([&] {
            return m_camera->m_frames >= frames + kFramesMeanwhile &&
                   served() >= answers + kAnswersMeanwhile;
        }));
        EXPECT_TRUE(m_view->IsBusy()) << "the frames and answers came while the page loaded";
        RunCommand(ID_HTML_STOP);
        EXPECT_FALSE(m_view->IsBusy());
    }
    const std::vector<long> answers = viewer.Answers();
    EXPECT_EQ(servedIn(answers), answers.size() - beforeServed);
}

} // namespace
