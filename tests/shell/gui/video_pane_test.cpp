#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "platform/dispatch.h"
#include "platform/dispatch_queue.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"
#include "shell/gui/pane_buttons.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/video_pane_dlg.h"
#include "support/gui_events.h"
#include "support/popup_menu_close.h"
#include "support/scoped_engine_services.h"
#include "support/temp_dir.h"
#include "support/test_capture_wnd.h"
#include "support/window_manager.h"

#include <gtest/gtest.h>
#include <optional>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/frame.h>

namespace {

using qm::test::kTestSourceType;
using qm::test::TestCaptureWnd;

class VideoPane : public ::testing::Test {
protected:
    void SetUp() override {
        qm::SetTickSource([this] { return m_now; });
        m_services.emplace(qm::EngineServices{});
        m_doc.SetDefaults();
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = m_folder.Path().string() + "/";
            records.m_captureSettings.m_pDoc = &m_doc;
        });
        m_frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(40, 40), wxSize(400, 300));
        m_pane =
            new CVideoPaneDlg(m_frame, [](wxWindow* parent) { return new TestCaptureWnd(parent); });
        m_pane->GetCaptureWnd()->SetConfig(m_doc);
        ASSERT_TRUE(m_pane->GetCaptureWnd()->SetSource("test device", kTestSourceType));
    }
    void TearDown() override {
        m_doc.m_actionHandler.Stop();
        delete m_frame;
        m_services.reset();
        qm::SetTickSource({});
    }

    void Command(int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        m_pane->GetEventHandler()->ProcessEvent(command);
    }
    bool Running() const { return m_doc.m_actionHandler.IsRunning() != FALSE; }
    bool StartLit() const { return m_pane->IsButtonLit(ID_START_SUPERVISION); }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    std::optional<qm::test::ScopedEngineServices> m_services;
    std::uint64_t m_now = 1000000;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    CVideoPaneDlg* m_pane = nullptr;
};

TEST_F(VideoPane, DelayedStartBlinksAndStartsOnTheSeventhTick) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_startDelay = 3; });
    Command(ID_START_SUPERVISION);
    EXPECT_EQ(m_pane->GetStartCountdown(), 6);
    EXPECT_TRUE(m_pane->IsStartTimerRunning());
    int litTicks = 0;
    for (int tick = 1; tick <= 6; ++tick) {
        m_pane->OnTimer();
        EXPECT_FALSE(Running()) << "tick " << tick;
        litTicks += StartLit() ? 1 : 0;
    }
    EXPECT_EQ(litTicks, 3);
    m_pane->OnTimer();
    EXPECT_TRUE(Running());
    EXPECT_FALSE(m_pane->IsStartTimerRunning());
    EXPECT_TRUE(StartLit());
    EXPECT_FALSE(m_pane->IsButtonLit(ID_MONITOR_STOP));
}

TEST_F(VideoPane, StopCancelsACountDownAndStartBeginsItAgain) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_startDelay = 3; });
    Command(ID_START_SUPERVISION);
    m_pane->OnTimer();
    m_pane->OnTimer();
    Command(ID_START_SUPERVISION);
    EXPECT_EQ(m_pane->GetStartCountdown(), 6);
    Command(ID_MONITOR_STOP);
    EXPECT_EQ(m_pane->GetStartCountdown(), 0);
    EXPECT_FALSE(m_pane->IsStartTimerRunning());
    EXPECT_FALSE(Running());
    EXPECT_TRUE(m_pane->IsButtonLit(ID_MONITOR_STOP));
}

TEST_F(VideoPane, NoDelayStartsAtOnce) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_startDelay = 0; });
    Command(ID_START_SUPERVISION);
    EXPECT_TRUE(Running());
    EXPECT_FALSE(m_pane->IsStartTimerRunning());
}

// The web server's switch and the capture window's own commands reach the pane as its parent.
TEST_F(VideoPane, CaptureWindowCommandsHonourTheDelay) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_startDelay = 1; });
    m_pane->GetCaptureWnd()->SendParentCommand(ID_START_SUPERVISION);
    EXPECT_FALSE(Running());
    EXPECT_EQ(m_pane->GetStartCountdown(), 2);
    for (int tick = 0; tick < 3; ++tick) {
        m_pane->OnTimer();
    }
    EXPECT_TRUE(Running());
}

TEST_F(VideoPane, PostedStopCommandStopsMonitoring) {
    Command(ID_START_SUPERVISION);
    ASSERT_TRUE(Running());
    qm::PostMessage(m_pane->GetSafeHwnd(), WM_COMMAND, ID_MONITOR_STOP);
    m_queue.RunPending();
    EXPECT_FALSE(Running());
}

TEST_F(VideoPane, ButtonsFollowTheCameraWindowsUpdateHandlers) {
    m_pane->GetButtons()->UpdateWindowUI();
    EXPECT_TRUE(m_pane->GetButtons()->IsButtonEnabled(ID_START_SUPERVISION));
    m_pane->GetEventHandler()->Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, ID_START_SUPERVISION);
    m_pane->GetButtons()->UpdateWindowUI();
    EXPECT_FALSE(m_pane->GetButtons()->IsButtonEnabled(ID_START_SUPERVISION));
    EXPECT_TRUE(m_pane->GetButtons()->IsButtonEnabled(ID_MONITOR_STOP));
}

// Without an image the video takes the aspect 1.5; a pane of 25 pixels or less has no room for
// the buttons, which go below the visible area.
TEST_F(VideoPane, VideoKeepsTheAspectAboveTheButtons) {
    struct Case {
        wxSize client;
        wxSize video;
        int buttonsTop;
    };
    const Case cases[] = {
        {{300, 225}, {300, 200}, 203},
        {{400, 100}, {112, 74}, 77},
        {{300, 25}, {37, 24}, 27},
        {{30, 300}, {30, 20}, 23},
    };
    for (const Case& c : cases) {
        m_pane->LayOut(c.client);
        EXPECT_EQ(m_pane->GetCaptureWnd()->GetSize(), c.video) << c.client.x << "x" << c.client.y;
        EXPECT_EQ(m_pane->GetButtons()->GetPosition().y, c.buttonsTop);
        EXPECT_EQ(m_pane->GetButtons()->GetSize().y, 22);
    }
}

// A close asked while the pane's popup menu runs its own loop would take the pane away under it:
// the close takes the menu down and comes once the menu's loop has returned.
TEST_F(VideoPane, ACloseAskedWhileThePopupMenuRunsComesAfterTheMenu) {
    m_frame->Show();
    const qm::test::PopupMenuClose close = qm::test::CloseDuringPopupMenu(*m_pane, *m_frame, [&] {
        wxMouseEvent click(wxEVT_RIGHT_DOWN);
        m_pane->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_TRUE(close.putOff);
    EXPECT_TRUE(close.tookMenuDown);
    EXPECT_TRUE(close.cameAfter);
}

// "Full Screen" puts the floating window's frame (caption, borders) beyond the screen's edges;
// 1:1 afterwards brings it back where it stood, its caption within reach.
TEST_F(VideoPane, OneToOneAfterFullScreenPutsTheWindowBackOnTheScreen) {
    const qm::test::ScopedWindowManager windowManager;
    wxAuiManager dock(m_frame);
    dock.AddPane(m_pane, wxAuiPaneInfo().Name("Video").Left());
    m_pane->SetDockManager(&dock);
    m_frame->Show();
    dock.Update();
    const auto onScreen = [](const wxWindow* window) {
        return wxDisplay::GetFromPoint(window->GetPosition()) != wxNOT_FOUND;
    };

    Command(MenuIdOf(ID_FULL_SCREEN));
    wxWindow* floating = wxGetTopLevelParent(m_pane);
    ASSERT_NE(floating, m_frame);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_TRUE(qm::test::RunEventsUntil(
        [&] { return floating->GetClientSize().x >= screen.width; }, std::chrono::seconds(10)))
        << "the client area fills the screen";
    const bool frameOffScreen = !onScreen(floating);

    Command(MenuIdOf(ID_SIZE_FULL));
    EXPECT_TRUE(
        qm::test::RunEventsUntil([&] { return onScreen(floating); }, std::chrono::seconds(10)))
        << floating->GetPosition().x << "," << floating->GetPosition().y
        << (frameOffScreen ? " (full screen had put the frame off the screen)" : "");
    dock.GetPane(m_pane).Dock();
    dock.Update();
    m_pane->SetDockManager(nullptr);
    dock.UnInit();
}

} // namespace
