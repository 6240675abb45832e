#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/url_source.h"
#include "imaging/url_source_fixture.h"
#include "netservices/gui/http_server.h"
#include "netservices/gui/http_test_client.h"
#include "netservices/http_document_camera.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "support/camera_window_fixture.h"
#include "support/gui_events.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <wx/frame.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qm::test::RunWhileServing;

// The camera's transfer limits and the server's pace, both a fifth of the real ones: the
// camera meets a server as slow, for its limits, as the real one is for the shipped limits.
constexpr int kScale = 5;
constexpr qm::TransferLimits kLimits{
    qm::kFrameTransferLimits.connect / kScale, qm::kFrameTransferLimits.stall / kScale,
    qm::kFrameTransferLimits.total / kScale, qm::kFrameTransferLimits.maxBytes};
// Long enough for a camera past its limits to be found away and stay away a while, and for
// one within them to fetch several pictures.
constexpr Clock::duration kSpan = 2 * kLimits.total;
// Only end a test whose camera never gets its first picture, or is never found away.
constexpr auto kFirstPictureBound = 60s;
constexpr auto kAwayBound = 120s;

struct LiveAnswer {
    int status = 0;
    std::string body;
};

// How the server sends the picture once the camera has its first: in 20 pieces spread over
// the real seconds given (scaled down), or only the first pieces and then nothing.
struct Pace {
    const char* name;
    const char* what;
    int realSeconds;
    int stopAfterPieces; // 0: every piece comes
    // What the camera makes of it.
    int liveStatus;
    bool picturesGoOn;
};

void PrintTo(const Pace& pace, std::ostream* out) {
    *out << pace.what;
}

const Pace kPaces[] = {
    {"Over20s", "a piece a second over 20 s", 20, 0, 200, true},
    {"Over70s", "a piece a second over 70 s", 70, 0, 404, false},
    {"FivePiecesThenSilence", "five pieces, then silence", 20, 5, 404, false},
};

// A running camera on a picture that a web server python3 runs publishes, its window's messages
// going through the wx event loop as in the program, and the program's web server answering
// live.jpg for it. It takes a timer picture every half second.
class SlowUrlCamera : public qm::test::CameraWindowOf<CCaptureWnd, qm::gui::WxDispatch>,
                      public testing::WithParamInterface<Pace> {
protected:
    void SetUp() override {
        qm::test::ClearProxyVariables();
        qm::InstallUserServices({[](const std::string&, UINT) { return qm::IDOK; }});
        CUrlSource::SetTransferLimits(kLimits);
        for (const auto& [name, look] : {std::pair("a.jpg", "gradient:red-blue"),
                                         std::pair("b.jpg", "gradient:green-yellow")}) {
            ASSERT_TRUE(qm::RunChildProcess({"convert", "-size", "160x120", look,
                                             (m_served.Path() / name).string()},
                                            "", 30s)
                            .ExitedWith(0));
        }
        m_peer =
            std::make_unique<qm::test::PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        ASSERT_GT(m_peer->Port(), 0);
        // A camera whose picture changes at every fetch: each one is a new frame.
        SetPace("pieces=1");
        CameraWindowOf::SetUp();
        m_frame->Show();
        CHttpServerSettings settings;
        settings.root = m_root.Path().string();
        settings.port = 0;
        m_server = std::make_unique<CHttpServer>(settings, &m_cameras);
        ASSERT_TRUE(m_server->Start());
    }
    void PrepareCamera() override {
        m_doc.SetPathName((m_folder.Path() / "Gate.qlm").string());
        m_doc.Records().Edit([](CCameraRecordSet& records) {
            records.m_eventSettings.m_addTitle = FALSE;
            records.m_eventSettings.m_timerPictures = TRUE;
            records.m_eventSettings.m_timerPeriod = 500;
        });
        m_doc.ScanImageFolder("", nullptr);
    }
    void TearDown() override {
        m_server.reset();
        m_window->Stop(TRUE);
        CameraWindowOf::TearDown();
        CUrlSource::SetTransferLimits(qm::kFrameTransferLimits);
        qm::InstallUserServices({});
    }

    std::string PeerUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_peer->Port()) + path;
    }
    void SetPace(const std::string& query) {
        ASSERT_TRUE(qm::RunChildProcess({"curl", "-s", "--max-time", "20",
                                         PeerUrl("/pace?turns=a.jpg,b.jpg&" + query)},
                                        "", 30s)
                        .ExitedWith(0));
    }
    void SetPace(const Pace& pace) {
        std::string query =
            "pieces=20&over=" + std::to_string(static_cast<double>(pace.realSeconds) / kScale);
        if (pace.stopAfterPieces > 0) {
            query += "&stop=" + std::to_string(pace.stopAfterPieces);
        }
        SetPace(query);
    }

    LiveAnswer Live() {
        const std::filesystem::path body = m_root.Path() / "answer";
        std::filesystem::remove(body);
        LiveAnswer answer;
        answer.status = std::atoi(
            RunWhileServing(
                {"curl", "-s", "-o", body.string(), "-w", "%{http_code}", "--max-time", "20",
                 "http://127.0.0.1:" + std::to_string(m_server->GetPort()) + "/Doc$1/live.jpg"})
                .c_str());
        std::ifstream file(body, std::ios::binary);
        answer.body.assign(std::istreambuf_iterator<char>(file), {});
        return answer;
    }

    // The camera's pictures, as its list has them the moment each is taken.
    std::size_t StoredPictures() const { return m_doc.GetImages().size(); }

    qm::test::TempDir m_served;
    qm::test::TempDir m_root;
    std::unique_ptr<qm::test::PeerProcess> m_peer;
    CDocumentCameraDirectory m_cameras;
    std::unique_ptr<CHttpServer> m_server;
};

// The picture keeps coming while its bytes flow, however slowly, within the transfer's time
// limit: live.jpg answers, the window shows the picture and timer pictures are stored. A
// picture past that limit, or bytes that stop for the stall limit, are a camera that is away:
// live.jpg and the window say since when there is no answer, with no retry count-down (the
// camera is asked at every frame), and no picture is stored.
TEST_P(SlowUrlCamera, LiveJpegTheWindowAndStoredPicturesFollowWhetherBytesFlow) {
    const Pace& pace = GetParam();
    ASSERT_TRUE(m_window->SetSource(PeerUrl("/cam.jpg"), kUrlSourceType));
    ASSERT_TRUE(m_window->Start());
    ASSERT_TRUE(qm::test::RunEventsUntil([&] { return StoredPictures() > 0; }, kFirstPictureBound));
    const std::size_t beforePace = StoredPictures();
    SetPace(pace);

    std::string noAnswer = qm::FormatString(IDS_TRANSFER_NO_ANSWER, "127.0.0.1", 0);
    noAnswer.erase(noAnswer.find("0 s"));
    std::set<int> statuses;
    LiveAnswer last;
    std::size_t atFirst404 = 0;
    bool shownThroughout = true;
    std::set<std::uint64_t> answers;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < kSpan ||
           (pace.liveStatus == 404 && last.status != 404 && Clock::now() - start < kAwayBound)) {
        last = Live();
        if (last.status == 404 && atFirst404 == 0) {
            atFirst404 = StoredPictures();
        }
        statuses.insert(last.status);
        shownThroughout = shownThroughout && m_window->GetPaintedImage() != nullptr;
        answers.insert(m_window->GetSource()->GetLastSignOfLife());
    }

    EXPECT_EQ(last.status, pace.liveStatus) << pace.what;
    if (pace.picturesGoOn) {
        EXPECT_EQ(statuses, std::set<int>{200}) << pace.what;
        EXPECT_TRUE(shownThroughout) << pace.what;
        EXPECT_FALSE(m_window->IsAwaitingDevice()) << pace.what;
        // A picture every 4 s, each a new frame that makes a timer picture.
        EXPECT_GE(answers.size(), 3u) << pace.what << ": pictures came through";
        EXPECT_GE(StoredPictures(), beforePace + 3) << pace.what;
        return;
    }
    EXPECT_EQ(last.body.rfind(noAnswer, 0), 0u) << pace.what << ": " << last.body;
    const std::string said = m_window->GetStatusText();
    EXPECT_EQ(said.rfind(noAnswer, 0), 0u) << pace.what << ": " << said;
    EXPECT_EQ(said.find('\n'), std::string::npos) << pace.what << ": " << said;
    EXPECT_EQ(m_window->GetPaintedImage(), nullptr) << pace.what;
    EXPECT_EQ(StoredPictures(), atFirst404) << pace.what << ": none stored while away";
}

INSTANTIATE_TEST_SUITE_P(Paces, SlowUrlCamera, testing::ValuesIn(kPaces),
                         [](const testing::TestParamInfo<Pace>& info) { return info.param.name; });

} // namespace
