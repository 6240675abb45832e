#include "engine/command_ids.h"
#include "engine/gui/capture_wnd.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "list_view_fixture.h"
#include "platform/child_process.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "shell/gui/pane_buttons.h"
#include "shell/gui/picture_ctrl.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/video_pane_dlg.h"
#include "support/test_capture_wnd.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;

using qm::test::kTestSourceType;
using qm::test::TestCaptureWnd;

constexpr int kFrameWidth = 96;
constexpr int kFrameHeight = 72;

std::unique_ptr<CImage> GreenFrame() {
    auto frame = std::make_unique<CImage>();
    frame->Create(kFrameWidth, kFrameHeight, 24, -1);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            frame->SetPixelRGB(x, y, 40, 200, 60);
        }
    }
    return frame;
}

std::vector<fs::path> PictureFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    return files;
}

class SaveImage : public testing::Test {
protected:
    void SetUp() override {
        CChildFrame::SetCaptureWndFactory(
            [](wxWindow* parent) { return new TestCaptureWnd(parent); });
        m_window.emplace();
        m_window->Open();
        ASSERT_TRUE(Capture().SetSource("test device", kTestSourceType));
        // A title band would make the picture taller than the frame.
        m_window->Camera().Records().Edit(
            [&](CCameraRecordSet& records) { records.m_eventSettings.m_addTitle = FALSE; });
    }
    void TearDown() override {
        m_window.reset();
        CChildFrame::SetCaptureWndFactory({});
    }

    TestCaptureWnd& Capture() { return *static_cast<TestCaptureWnd*>(Frame().GetCaptureWnd()); }
    // Read right after the command that set it, before any event runs: the image list puts its
    // own text there whenever it gets the keyboard focus, which a display shared with other
    // programs hands out at any moment.
    std::string StatusText() const {
        return CMainFrame::Get()->GetStatusBar()->GetStatusText(0).utf8_string();
    }
    CChildFrame& Frame() { return m_window->Frame(); }

    std::optional<qm::test::ListViewWindow> m_window;
};

// The camera's own snapshot is listed and shown the moment it is taken, before the image worker
// has written it, with no rescan of the folder; the file the worker writes is a picture of the
// frame's size. Before the first frame there is nothing to save, and the message pane says so.
TEST_F(SaveImage, SnapshotIsListedAndShownAtOnceAndWrittenAtTheFramesSize) {
    m_window->Command(ID_SAVE_IMAGE);
    EXPECT_EQ(StatusText(), "No image saved. The camera has not delivered a picture yet.");
    m_window->Pump(100);
    EXPECT_TRUE(m_window->Camera().GetImages().empty()) << "no frame yet";
    EXPECT_EQ(m_window->List().GetItemCount(), 0);
    EXPECT_TRUE(PictureFiles(m_window->Images()).empty());

    Capture().Source().Deliver(*GreenFrame());
    m_window->Pump(100);
    m_window->Command(ID_SAVE_IMAGE);

    ASSERT_EQ(m_window->Camera().GetImages().size(), 1u);
    const CImageEntry* snapshot = m_window->Camera().GetImages()[0].get();
    const std::vector<std::string> rows = m_window->RowNames();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind("us_", 0), 0u) << rows[0];
    CPlaybackDlg& pane = *Frame().GetPlaybackPane();
    EXPECT_EQ(pane.GetCurrentRecord(), snapshot);
    ASSERT_TRUE(pane.GetPictureCtrl()->GetShownImage());
    EXPECT_EQ(pane.GetPictureCtrl()->GetImageWidth(), kFrameWidth);
    EXPECT_EQ(pane.GetPictureCtrl()->GetImageHeight(), kFrameHeight);

    ASSERT_TRUE(m_window->PumpUntil([&] {
        return (snapshot->m_flags.load() & IEF_SAVEPENDING) == 0 &&
               fs::exists(snapshot->GetFullPath());
    }));
    const std::vector<fs::path> files = PictureFiles(m_window->Images());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("us_", 0), 0u) << files[0];
    const auto identified = qm::RunChildProcess(
        {"identify", "-format", "%m %wx%h", files[0].string()}, "", std::chrono::seconds(20));
    ASSERT_TRUE(identified.ExitedWith(0)) << identified.errors;
    EXPECT_EQ(identified.output,
              "JPEG " + std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight));
    EXPECT_EQ(m_window->List().GetItemCount(), 1) << "listed once, also after it was written";
}

// How a user asks for a snapshot: the camera window's command, or the video pane's button.
struct SnapshotWay {
    const char* name;
    void (*ask)(CChildFrame& frame);
};

const SnapshotWay kSnapshotWays[] = {
    {"command",
     [](CChildFrame& frame) {
         wxCommandEvent command(wxEVT_MENU, MenuIdOf(static_cast<int>(ID_SAVE_IMAGE)));
         command.SetEventObject(&frame);
         frame.ProcessWindowEvent(command);
     }},
    {"button",
     [](CChildFrame& frame) {
         CPaneButtons& buttons = *frame.GetVideoPane()->GetButtons();
         wxCommandEvent command(wxEVT_MENU, static_cast<int>(ID_SAVE_IMAGE));
         command.SetEventObject(&buttons);
         buttons.ProcessWindowEvent(command);
     }},
};

// A device that opens again and again but whose stream ends at once leaves the window waiting
// for it, its last picture kept but no longer painted: that picture is not the current one, so
// no snapshot is made of it, and the message pane says why in the camera window's words.
TEST_F(SaveImage, NoSnapshotOfTheLastPictureWhileTheDeviceIsAway) {
    std::uint64_t now = 1000000;
    qm::SetTickSource([&] { return now; });
    Capture().Source().Deliver(*GreenFrame());
    m_window->Pump(100);
    ASSERT_NE(Capture().GetCurrentImage(), nullptr);
    Capture().Source().m_streamEnded = true;
    // Two frame ticks find the stream ended and open the device again; two more find it ended
    // again before the next try is due.
    for (int tick = 0; tick < 4; ++tick) {
        Capture().OnTimer(CCaptureWnd::kFrameTimerId);
    }
    ASSERT_TRUE(Capture().IsAwaitingDevice());
    ASSERT_TRUE(Capture().IsSourceOpen());
    for (const SnapshotWay& way : kSnapshotWays) {
        CMainFrame::Get()->SetStatusText(qm::LoadString(IDS_READY));
        way.ask(Frame());
        EXPECT_TRUE(m_window->Camera().GetImages().empty()) << way.name;
        EXPECT_EQ(StatusText(),
                  "No image saved. No picture from the camera. It is tried again in 5 s.")
            << way.name;
    }
    EXPECT_TRUE(PictureFiles(m_window->Images()).empty());
    qm::SetTickSource({});
}

} // namespace
