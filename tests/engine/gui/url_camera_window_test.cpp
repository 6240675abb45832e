#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/url_source.h"
#include "platform/dispatch_queue.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "support/camera_window_fixture.h"
#include "support/gui_events.h"
#include "support/peer_process.h"
#include "support/queue_events.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <wx/frame.h>

namespace {

using namespace std::chrono_literals;

// A camera window on a URL source whose server python3 runs: the test moves the clock and runs
// the window's messages as the event loop would. It never runs the event loop itself, where the
// window's own frame timer would ask the source between the test's requests, for a picture
// from before the test changed what is served.
class UrlCameraWindow : public qm::test::CameraWindowOf<> {
protected:
    UrlCameraWindow() : CameraWindowOf({{40, 40}, {320, 240}, wxBORDER_NONE}) {}

    void SetUp() override {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
        setenv("TMPDIR", m_tmp.Path().c_str(), 1);
        ASSERT_EQ(
            std::system(
                ("convert -size 640x480 xc:red '" + (m_served / "cam.jpg").string() + "'").c_str()),
            0);
        m_peer = std::make_unique<qm::test::PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", (qm::test::SourceDir() / "tests/support/http_peer.py").string(),
            m_served.Path().string()});
        ASSERT_GT(m_peer->Port(), 0);
        qm::SetTickSource([this] { return m_now; });
        CameraWindowOf::SetUp();
        m_frame->Show();
    }
    // A camera with a file of its own, so that pictures of it can be stored.
    void PrepareCamera() override {
        m_doc.SetPathName((m_folder.Path() / "Gate.qlm").string());
        m_doc.ScanImageFolder("", nullptr);
    }
    void TearDown() override {
        CameraWindowOf::TearDown();
        qm::SetTickSource({});
        CUrlSource::SetTransferLimits(qm::kFrameTransferLimits);
        unsetenv("TMPDIR");
    }

    // Ticks the frame timer and runs messages until the source reported.
    void TickUntil(const std::function<bool()>& done) {
        m_now += 1000;
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        EXPECT_TRUE(qm::test::RunQueueUntil(m_queue, done, 30s));
        m_queue.RunPending();
    }
    // With QM_SCREENSHOT set, the screen once the window painted what it shows (for a look by
    // eye: the frame timer may ask the source meanwhile).
    void Screenshot(const std::string& name) {
        if (const char* shot = std::getenv("QM_SCREENSHOT")) {
            qm::test::RunEventRounds(5);
            std::system(("import -window root " + std::string(shot) + name).c_str());
        }
    }
    // One frame request that the source answers with a picture, changed or not.
    bool TickAnswered() {
        m_now += 1000;
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        const bool answered = qm::test::RunQueueUntil(
            m_queue, [&] { return m_window->GetSource()->GetLastSignOfLife() == m_now; }, 30s);
        m_queue.RunPending();
        return answered;
    }
    // Whether a picture of the current frame can be stamped now.
    bool CanStampPicture() {
        return std::unique_ptr<CImageEntry>(m_window->NewImageEntry(EVT_TIMER, 0)) != nullptr;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_peer->Port()); }
    bool NoPictures() const { return std::filesystem::is_empty(ImageFolder()); }

    qm::test::TempDir m_tmp;
    qm::test::TempDir m_served;
    std::unique_ptr<qm::test::PeerProcess> m_peer;
    std::uint64_t m_now = 1000000;
};

TEST_F(UrlCameraWindow, HangingServerShowsWhyAndFramesComeAfterIt) {
    CUrlSource::SetTransferLimits({2s, 1s, 3s, qm::kMiB});
    ::kill(m_peer->Pid(), SIGSTOP);
    ASSERT_TRUE(m_window->SetSource(Url() + "/cam.jpg", 3));
    TickUntil([&] { return m_window->GetSource()->GetErrorText() != qm::LoadString(2070); });
    ::kill(m_peer->Pid(), SIGCONT);
    const std::string error = m_window->GetSource()->GetErrorText();
    EXPECT_NE(error, "");
    EXPECT_NE(error, qm::LoadString(2070));
    EXPECT_FALSE(m_window->m_currentFrame);
    Screenshot("-error.png");

    TickUntil([&] { return m_window->m_currentFrame != nullptr; });
    ASSERT_TRUE(m_window->m_currentFrame);
    EXPECT_EQ(m_window->GetImageWidth(), 640);
    Screenshot("-frame.png");
    EXPECT_TRUE(NoPictures());
}

// A file camera whose picture never changes: away while its file is gone, with no picture
// stamped meanwhile, back at the first read once the file is there again, and back for good,
// well past the silence after which a camera without frames is reopened.
TEST_F(UrlCameraWindow, AnUnchangedFileThatCameBackIsBackAtOnceAndStaysBack) {
    const std::filesystem::path file = m_served / "cam.jpg";
    const std::filesystem::path away = m_served / "away.jpg";
    ASSERT_TRUE(m_window->SetSource(file.string(), 3));
    ASSERT_TRUE(m_window->Start());
    TickUntil([&] { return m_window->m_currentFrame != nullptr; });
    EXPECT_TRUE(CanStampPicture());

    std::filesystem::rename(file, away);
    TickUntil([&] {
        return m_window->GetSource()->GetErrorText() == qm::LoadString(IDS_CANNOT_READ_SOURCE);
    });
    EXPECT_TRUE(m_window->IsAwaitingDevice());
    EXPECT_FALSE(CanStampPicture());
    EXPECT_EQ(m_window->GetPaintedImage(), nullptr);
    // The frame timer finds the camera away and asks it again at the next frame, as at every
    // one: the window says why and nothing of a later try.
    TickUntil([&] { return m_window->IsAwaitingDevice(); });
    EXPECT_FALSE(CanStampPicture());
    EXPECT_EQ(m_window->GetStatusText(), qm::LoadString(IDS_CANNOT_READ_SOURCE));

    std::filesystem::rename(away, file);
    ASSERT_TRUE(TickAnswered());
    EXPECT_FALSE(m_window->IsAwaitingDevice());
    EXPECT_TRUE(m_window->IsRunning());
    for (int second = 0; second < 60; ++second) {
        ASSERT_TRUE(TickAnswered()) << second;
        ASSERT_FALSE(m_window->IsAwaitingDevice()) << second;
        ASSERT_TRUE(m_window->IsRunning()) << second;
    }
    EXPECT_TRUE(CanStampPicture());
    EXPECT_NE(m_window->GetPaintedImage(), nullptr);
}

} // namespace
