#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/direct_show_source.h"
#include "platform/child_process.h"
#include "platform/dispatch_queue.h"
#include "platform/tick_clock.h"
#include "support/camera_window_fixture.h"
#include "support/fake_v4l2_io.h"
#include "support/gui_events.h"
#include "support/program_process.h"
#include "support/queue_events.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <wx/frame.h>

namespace {

using namespace std::chrono_literals;
using qm::test::FakeV4l2Event;
using qm::test::FakeV4l2Io;

constexpr const char* kNode = "/dev/video0";
constexpr int kNamedSourceType = 2;
constexpr std::uint64_t kStepMs = 500; // the cameras' frame interval
constexpr std::uint64_t kFirstPauseMs = 5000;
constexpr std::uint64_t kLongestPauseMs = 60000;
constexpr std::uint64_t kNeverBack = 0;

// The pause after the n-th try (from 0): doubling from five seconds up to a minute.
std::uint64_t PauseAfter(std::size_t attempt) {
    std::uint64_t pause = kFirstPauseMs;
    for (std::size_t i = 0; i < attempt && pause < kLongestPauseMs; ++i) {
        pause *= 2;
    }
    return std::min(pause, kLongestPauseMs);
}

// One USB camera on the scripted V4L2 device, watched by one or two camera windows (the second
// shares the first one's device), with the clock of the windows driven by the test. The first
// camera monitors, the second only shows its live picture.
class UnpluggedCamera : public qm::test::CameraWindowOf<> {
protected:
    UnpluggedCamera() : CameraWindowOf({{40, 40}, {360, 200}}) {}

    void SetUp() override {
        qm::SetTickSource([this] { return m_now; });
        FakeV4l2Io::Node node;
        node.card = "USB Camera";
        m_io.AddNode(kNode, node);
        CameraWindowOf::SetUp();
    }
    void TearDown() override {
        CameraWindowOf::TearDown();
        qm::SetTickSource({});
    }

    // The first camera is the fixture's; the second gets a window beside it.
    void AddCamera(bool monitoring) {
        CQuillmereDoc* doc = &m_doc;
        CCaptureWnd* window = m_window;
        if (!m_windows.empty()) {
            doc = m_otherDocs.emplace_back(std::make_unique<CQuillmereDoc>()).get();
            doc->SetDefaults();
            doc->Records().Edit([&](CCameraRecordSet& records) {
                records.m_captureSettings.m_imageDir = ImageFolder().string() + "/";
            });
            window = AddWindow(*doc);
        }
        doc->Records().Edit([&](CCameraRecordSet& records) {
            CCaptureSettings& settings = records.m_captureSettings;
            settings.m_motionDetection = FALSE; // its frames are all alike
            settings.m_motionCheckPeriod = static_cast<int>(kStepMs);
            settings.m_reconnectAfter = 20;
        });
        window->SetSize(static_cast<int>(m_windows.size()) * 180, 0, 180, 200);
        ASSERT_TRUE(window->SetSource("USB Camera", kNamedSourceType));
        if (monitoring) {
            ASSERT_TRUE(window->Start());
        }
        m_docs.push_back(doc);
        m_windows.push_back(window);
    }

    CDirectShowSource& Source() { return dynamic_cast<CDirectShowSource&>(*Window(0).GetSource()); }
    CCaptureWnd& Window(std::size_t index) { return *m_windows[index]; }

    // Half a second of the cameras: each window's frame timer fires, and a device that streams
    // makes one frame, which the windows that asked for one receive as the event loop hands it
    // over. Returns the windows that received a frame.
    std::vector<bool> Step() {
        m_now += kStepMs;
        for (CCaptureWnd* window : m_windows) {
            window->OnTimer(CCaptureWnd::kFrameTimerId);
        }
        std::vector<std::uint64_t> before;
        for (CCaptureWnd* window : m_windows) {
            before.push_back(window->m_waiting ? window->GetFrameNumber() : UINT64_MAX);
        }
        const CCaptureDevice* device = Source().GetDevice();
        std::vector<bool> received(m_windows.size(), false);
        if (m_plugged && device && device->IsStreaming() && !device->HasStreamEnded()) {
            m_io.Script(kNode,
                        {FakeV4l2Event::Kind::Frame, std::vector<std::uint8_t>(64 * 48 * 2, 0x60)});
            const bool all = qm::test::RunQueueUntil(
                m_queue,
                [&] {
                    bool every = true;
                    for (std::size_t i = 0; i < m_windows.size(); ++i) {
                        received[i] =
                            before[i] != UINT64_MAX && Window(i).GetFrameNumber() != before[i];
                        every = every && (before[i] == UINT64_MAX || received[i]);
                    }
                    return every;
                },
                10s);
            EXPECT_TRUE(all) << "a waiting camera got no frame from a streaming device";
        }
        m_queue.RunPending();
        return received;
    }

    // The device goes; the windows hear of it as its stream ends.
    void Unplug() {
        m_io.Unplug(kNode);
        m_plugged = false;
        // The device's own thread notices the end: no message of the test's tells it.
        ASSERT_TRUE(qm::test::WaitFor([&] { return Source().HasStreamEnded(); }, 10s));
        m_queue.RunPending();
    }

    void Replug() {
        m_io.Replug(kNode);
        m_plugged = true;
    }

    void Screenshot(const std::string& name) {
        const char* folder = std::getenv("QM_SCREENSHOT_DIR");
        if (!folder) {
            return;
        }
        m_frame->Show();
        m_frame->Refresh();
        qm::test::RunEventsFor(500ms);
        qm::RunChildProcess({"import", "-window", "root", std::string(folder) + "/" + name}, "",
                            30s);
    }

    FakeV4l2Io m_io;
    std::uint64_t m_now = 1000000;
    bool m_plugged = true;
    std::vector<std::unique_ptr<CQuillmereDoc>> m_otherDocs;
    std::vector<CQuillmereDoc*> m_docs;
    std::vector<CCaptureWnd*> m_windows;
};

struct UnplugCase {
    std::uint64_t awayMs; // kNeverBack: the camera stays away
    std::size_t cameras;
};

std::string NameOf(const UnplugCase& c) {
    return (c.awayMs == kNeverBack ? std::string("NeverBack")
                                   : "Away" + std::to_string(c.awayMs / 1000) + "s") +
           (c.cameras == 1 ? "OneCamera" : "TwoCameras");
}

void PrintTo(const UnplugCase& c, std::ostream* out) {
    *out << NameOf(c);
}

class UnpluggedCameraTable : public UnpluggedCamera,
                             public ::testing::WithParamInterface<UnplugCase> {};

// The camera is pulled out and plugged in again after a while, or never: the windows show that
// they wait for it and try it again after pauses that grow to a minute, never faster; once it
// is back its frames come within the pause, and each window monitors again exactly when it did
// before.
TEST_P(UnpluggedCameraTable, FramesComeBackWithinThePauseAndMonitoringAsBefore) {
    const UnplugCase c = GetParam();
    AddCamera(true);
    if (c.cameras == 2) {
        AddCamera(false);
        ASSERT_EQ(Window(1).GetSource(), Window(0).GetSource());
    }
    for (int i = 0; i < 4; ++i) {
        Step();
    }
    ASSERT_NE(Window(0).GetCurrentImage(), nullptr);

    Unplug();
    const std::uint64_t unplugged = m_now;
    const std::uint64_t replugAt = c.awayMs == kNeverBack ? UINT64_MAX : unplugged + c.awayMs;
    const std::uint64_t end =
        c.awayMs == kNeverBack ? unplugged + 10 * 60000 : replugAt + 2 * kLongestPauseMs;
    std::vector<std::uint64_t> tries;
    std::vector<std::optional<std::uint64_t>> backAt(c.cameras);
    int listings = m_io.ListRequests();
    bool statusSeen = false;
    while (m_now < end) {
        if (!m_plugged && m_now >= replugAt) {
            Replug();
        }
        const std::vector<bool> received = Step();
        if (m_io.ListRequests() != listings) {
            listings = m_io.ListRequests();
            tries.push_back(m_now);
        }
        for (std::size_t i = 0; i < c.cameras; ++i) {
            if (m_plugged && received[i] && !backAt[i]) {
                backAt[i] = m_now;
            }
            if (!m_plugged && !tries.empty()) {
                EXPECT_TRUE(Window(i).IsAwaitingDevice());
                EXPECT_FALSE(Window(i).IsRunning());
                const std::string status = Window(i).GetStatusText();
                EXPECT_NE(status.find("It is tried again in "), std::string::npos) << status;
                if (!statusSeen && tries.size() == 3) {
                    statusSeen = true;
                    Screenshot("camera_unplugged_" + std::to_string(c.cameras) + ".png");
                }
            }
        }
        const bool allBack = std::all_of(backAt.begin(), backAt.end(),
                                         [](const auto& at) { return at.has_value(); });
        if (allBack) {
            break;
        }
    }

    ASSERT_FALSE(tries.empty());
    // The ended stream is noticed at the window's next frame request.
    EXPECT_LE(tries.front() - unplugged, 2 * kStepMs);
    for (std::size_t i = 1; i < tries.size(); ++i) {
        const std::uint64_t gap = tries[i] - tries[i - 1];
        EXPECT_GE(gap, PauseAfter(i - 1)) << "try " << i;
        EXPECT_LE(gap, PauseAfter(i - 1) + kStepMs) << "try " << i;
    }
    if (c.awayMs == kNeverBack) {
        EXPECT_EQ(PauseAfter(tries.size()), kLongestPauseMs);
        EXPECT_FALSE(Window(0).IsRunning());
        return;
    }
    // The try after the return found the device; the frames came at that try.
    for (std::size_t i = 0; i < c.cameras; ++i) {
        ASSERT_TRUE(backAt[i].has_value()) << "camera " << i;
        EXPECT_LE(*backAt[i] - replugAt, PauseAfter(tries.size() - 2) + kStepMs) << "camera " << i;
        EXPECT_FALSE(Window(i).IsAwaitingDevice());
    }
    EXPECT_TRUE(Window(0).IsRunning());
    EXPECT_TRUE(m_docs[0]->m_actionHandler.IsRunning());
    if (c.cameras == 2) {
        EXPECT_FALSE(Window(1).IsRunning());
        EXPECT_FALSE(m_docs[1]->m_actionHandler.IsRunning());
    }
    EXPECT_EQ(Window(0).GetStatusText(), "");
    // And the frames keep coming.
    for (int i = 0; i < 3; ++i) {
        const std::vector<bool> received = Step();
        EXPECT_TRUE(received[0]);
    }
}

// What the user asks while the camera is away holds when it is back: monitoring stopped then
// stays off, and monitoring started then (which cannot start yet) begins with the frames.
TEST_F(UnpluggedCamera, AStartOrStopWhileTheCameraIsAwayHoldsWhenItIsBack) {
    AddCamera(true);
    for (const bool startWhileAway : {false, true}) {
        SCOPED_TRACE(startWhileAway ? "started while away" : "stopped while away");
        Step();
        Step();
        Unplug();
        Step();
        Step();
        ASSERT_TRUE(Window(0).IsAwaitingDevice());
        if (startWhileAway) {
            EXPECT_FALSE(Window(0).Start());
        } else {
            Window(0).Stop(FALSE);
        }
        Replug();
        bool back = false;
        for (int i = 0; i < 30 && !back; ++i) {
            back = Step()[0];
        }
        ASSERT_TRUE(back);
        EXPECT_EQ(Window(0).IsRunning(), startWhileAway);
        EXPECT_FALSE(Window(0).IsAwaitingDevice());
    }
}

INSTANTIATE_TEST_SUITE_P(AwayAndCameras, UnpluggedCameraTable,
                         ::testing::Values(UnplugCase{5000, 1}, UnplugCase{90000, 1},
                                           UnplugCase{kNeverBack, 1}, UnplugCase{5000, 2},
                                           UnplugCase{90000, 2}, UnplugCase{kNeverBack, 2}),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
