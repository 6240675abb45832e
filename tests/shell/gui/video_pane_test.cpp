/*
 * Exercises the video pane dialog through its own entry points: menu commands sent to its event
 * handler, timer ticks called directly, a message posted to its window handle, and its layout and
 * dock-manager calls. The fixture fixes the tick source at a held value and brings up engine
 * services. It points a document's image folder at a temporary directory and builds a frame
 * holding the pane, whose capture window is a test window on a test source. Teardown runs in a set
 * order: it stops the action handler, deletes the frame, drops the services and finally clears the
 * tick source. The full-screen test checks what the user sees against the X server's own geometry,
 * read with xwininfo.
 */
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "platform/child_process.h"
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
#include "support/x_window_id.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/frame.h>

namespace {

using qm::test::kTestSourceType;

// Where the X server has the window and how large: the judge of what the user sees, whatever
// the toolkit believes. Empty when it cannot tell.
wxRect XGeometryOf(const wxWindow& window) {
    // An empty id means the X server cannot be asked, so the result is the default, all-zero
    // rectangle.
    const std::string id = qm::test::XWindowIdOf(window);
    if (id.empty()) {
        return {};
    }
    // Runs xwininfo with no input and a 30-second limit, then reads its output one line at a time.
    std::istringstream info(
        qm::RunChildProcess({"xwininfo", "-id", id}, "", std::chrono::seconds(30)).output);
    wxRect geometry;
    for (std::string line; std::getline(info, line);) {
        // Any line holding the label sets the field from the digits after it, since atoi skips the
        // leading blanks and stops at the first non-digit. Labels that never appear leave their
        // fields at zero.
        const auto valueOf = [&](const std::string& label, int& value) {
            if (const size_t at = line.find(label); at != std::string::npos) {
                value = std::atoi(line.c_str() + at + label.size());
            }
        };
        valueOf("Absolute upper-left X:", geometry.x);
        valueOf("Absolute upper-left Y:", geometry.y);
        valueOf("Width:", geometry.width);
        valueOf("Height:", geometry.height);
    }
    return geometry;
}

// Formats as "WxH at X,Y" for the failure messages of the full-screen test.
std::string Shown(const wxRect& rect) {
    std::ostringstream text;
    text << rect.width << "x" << rect.height << " at " << rect.x << "," << rect.y;
    return text.str();
}
using qm::test::TestCaptureWnd;

class VideoPane : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads m_now on each call, so time stands still at the fixture's value; it is
        // cleared in TearDown, after everything that might read it has gone.
        qm::SetTickSource([this] { return m_now; });
        // Held in an optional so the services can be created here and reset at a chosen point in
        // TearDown, after the frame is deleted.
        m_services.emplace(qm::EngineServices{});
        m_doc.SetDefaults();
        // The folder path gets a trailing slash; the capture settings also get a pointer back to
        // this document.
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = m_folder.Path().string() + "/";
            records.m_captureSettings.m_pDoc = &m_doc;
        });
        m_frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(40, 40), wxSize(400, 300));
        // The factory makes the pane's capture window a TestCaptureWnd, so no real camera is
        // needed.
        m_pane =
            new CVideoPaneDlg(m_frame, [](wxWindow* parent) { return new TestCaptureWnd(parent); });
        m_pane->GetCaptureWnd()->SetConfig(m_doc);
        // The configuration is set before the source; if the test source cannot be opened, the
        // assert ends the test here.
        ASSERT_TRUE(m_pane->GetCaptureWnd()->SetSource("test device", kTestSourceType));
    }
    void TearDown() override {
        // Monitoring is stopped while the pane and its capture window still exist; deleting the
        // frame then deletes the pane as its child.
        m_doc.m_actionHandler.Stop();
        delete m_frame;
        m_services.reset();
        qm::SetTickSource({});
    }

    // Delivers a menu command synchronously through the pane's event handler, as a click on its
    // buttons or menu would.
    void Command(int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        m_pane->GetEventHandler()->ProcessEvent(command);
    }
    bool Running() const { return m_doc.m_actionHandler.IsRunning() != FALSE; }
    bool StartLit() const { return m_pane->IsButtonLit(ID_START_SUPERVISION); }

    // Holds the messages that qm::PostMessage queues; nothing posted is delivered until RunPending
    // is called.
    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    std::optional<qm::test::ScopedEngineServices> m_services;
    std::uint64_t m_now = 1000000;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    CVideoPaneDlg* m_pane = nullptr;
};

// A delay of 3 gives a countdown of 6, two ticks per unit of delay. The six ticks keep monitoring
// off while the start button blinks, lit on three of them, and the seventh tick starts monitoring
// and stops the timer.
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
    // Two ticks leave the countdown part-way. A second start sets it back to the full 6 rather
    // than running on, and stop then zeroes it and lights the stop button.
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
    // With no delay the start command runs monitoring at once and never starts the timer.
    Command(ID_START_SUPERVISION);
    EXPECT_TRUE(Running());
    EXPECT_FALSE(m_pane->IsStartTimerRunning());
}

// The web server's switch and the capture window's own commands reach the pane as its parent.
TEST_F(VideoPane, CaptureWindowCommandsHonourTheDelay) {
    // A delay of 1 gives a countdown of 2, so two ticks count down and the third starts
    // monitoring.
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
    // Relies on the document's default delay starting monitoring at once, which the assert checks.
    Command(ID_START_SUPERVISION);
    ASSERT_TRUE(Running());
    // The stop arrives as a WM_COMMAND queued for the pane's handle and takes effect only when the
    // queue runs.
    qm::PostMessage(m_pane->GetSafeHwnd(), WM_COMMAND, ID_MONITOR_STOP);
    m_queue.RunPending();
    EXPECT_FALSE(Running());
}

TEST_F(VideoPane, ButtonsFollowTheCameraWindowsUpdateHandlers) {
    // The button row asks the pane's update handlers: a handler that disables the start command
    // greys out only that button, while stop stays enabled.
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
    // In every case the buttons' top is the video height plus 3 and the row is 22 high. The video
    // is 1.5 times as wide as high, so a 30-wide pane gives 30x20. The 300x25 case gives 37x24,
    // about 1.5 times the full 25-pixel height, which puts the buttons at 27, below the visible
    // area.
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
    // A right click on the pane opens its popup menu, and a close of the frame is asked while that
    // menu is open. The result tells whether the close was put off, whether it took the menu down
    // and whether it came after the menu's loop returned.
    const qm::test::PopupMenuClose close = qm::test::CloseDuringPopupMenu(*m_pane, *m_frame, [&] {
        wxMouseEvent click(wxEVT_RIGHT_DOWN);
        m_pane->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_TRUE(close.putOff);
    EXPECT_TRUE(close.tookMenuDown);
    EXPECT_TRUE(close.cameAfter);
}

// "Full Screen" from the docked pane covers exactly the screen, the whole picture on it, under a
// window manager and each time it is chosen; 1:1 puts the window back where it stood, at the
// picture's size.
TEST_F(VideoPane, FullScreenCoversExactlyTheScreenAndOneToOnePutsItBack) {
    const qm::test::ScopedWindowManager windowManager;
    // The pane starts docked at the frame's left, and it is told of the dock so that "Full Screen"
    // can float it out of the frame, as the assert below expects.
    wxAuiManager dock(m_frame);
    dock.AddPane(m_pane, wxAuiPaneInfo().Name("Video").Caption("Video Window").Left());
    m_pane->SetDockManager(&dock);
    m_frame->Show();
    dock.Update();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // At 1:1 the floating window's client area is the picture's size plus the button row below it.
    const wxSize oneToOne(m_pane->GetCaptureWnd()->GetImageWidth(),
                          m_pane->GetCaptureWnd()->GetImageHeight() +
                              CVideoPaneDlg::kButtonRowHeight);

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        wxRect before;
        // From round 2 on, the pane is already floating, so its X position is noted; 1:1 must
        // bring it back there. Round 1 starts docked and skips that check.
        if (round > 1) {
            before = XGeometryOf(*wxGetTopLevelParent(m_pane));
        }
        Command(MenuIdOf(ID_FULL_SCREEN));
        wxWindow* floating = wxGetTopLevelParent(m_pane);
        ASSERT_NE(floating, m_frame);
        wxRect seen;
        // Events are pumped for up to 20 seconds until both the X server and the toolkit report
        // exactly the screen's geometry. The last geometry seen goes into the failure message.
        EXPECT_TRUE(qm::test::RunEventsUntil(
            [&] {
                seen = XGeometryOf(*floating);
                return seen == screen && floating->GetSize() == screen.GetSize();
            },
            std::chrono::seconds(20)))
            << "the window is " << Shown(seen) << " on a screen of " << Shown(screen);
        const wxRect picture = m_pane->GetCaptureWnd()->GetScreenRect();
        EXPECT_TRUE(screen.Contains(picture)) << "the picture " << Shown(picture);
        // The picture must lie on the screen and span at least nine tenths of its width, for
        // example 1728 of 1920 pixels.
        EXPECT_GE(picture.width, screen.width * 9 / 10) << "the picture fills the screen's width";
        // Only when QM_SCREENSHOT_DIR is set, and only on round 1, half a second of events lets
        // drawing settle before the root window is saved as full_screen.png.
        if (const char* folder = std::getenv("QM_SCREENSHOT_DIR"); folder && round == 1) {
            qm::test::RunEventsFor(std::chrono::milliseconds(500));
            qm::RunChildProcess(
                {"import", "-window", "root", std::string(folder) + "/full_screen.png"}, "",
                std::chrono::seconds(30));
        }

        Command(MenuIdOf(ID_SIZE_FULL));
        EXPECT_TRUE(qm::test::RunEventsUntil(
            [&] {
                seen = XGeometryOf(*floating);
                // The 1:1 window must have exactly the picture's client size, be narrower than the
                // screen and lie within it.
                return floating->GetClientSize() == oneToOne && seen.width < screen.width &&
                       screen.Contains(seen) &&
                       (round == 1 || seen.GetPosition() == before.GetPosition());
            },
            std::chrono::seconds(20)))
            << "the window is " << Shown(seen) << ", client " << floating->GetClientSize().x << "x"
            << floating->GetClientSize().y << "; it stood " << Shown(before);
    }
    // The pane is docked back and its dock manager cleared before the local dock is un-initialised
    // and destroyed at the end of this scope.
    dock.GetPane(m_pane).Dock();
    dock.Update();
    m_pane->SetDockManager(nullptr);
    dock.UnInit();
}

} // namespace
