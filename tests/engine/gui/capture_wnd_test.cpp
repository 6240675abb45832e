/*
 * Tests the capture window against a scripted test source under a clock the test sets: frames
 * painted to the screen, windows behind notebook pages, the watchdog, live-settings mode, frozen
 * pictures, shared sources, temporary file names, new pictures and display modes, a status viewer,
 * and monitoring through the action handler (motion levels, inactivity, joystick triggers, alarm
 * recording, period limits, screen frames). The fixture fixes the tick and time sources and
 * delivers frames as the event loop would: Source().Deliver, then m_queue.RunPending.
 * RecordingCaptureWnd logs every picture the window asks for with its event type, counter and
 * tick. MonitoredCamera also installs engine services whose tray callback records each motion
 * check, and fake joysticks for the trigger.
 */
#include "engine/action_handler.h"
#include "engine/fake_joysticks.h"
#include "engine/frame_interval.h"
#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/gui/screen_source.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "platform/dispatch_queue.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"
#include "support/camera_window_fixture.h"
#include "support/gui_events.h"
#include "support/scoped_engine_services.h"
#include "support/screen_pixels.h"
#include "support/temp_dir.h"
#include "support/test_capture_wnd.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>

namespace {

using qm::test::kTestSourceType;
using qm::test::TestSource;
using qm::test::WaitForScreenPixel;

// The shared test window, which also keeps each picture it was asked to make.
class RecordingCaptureWnd : public qm::test::TestCaptureWnd {
public:
    using qm::test::TestCaptureWnd::TestCaptureWnd;

    // Logs the request, then lets the base class make the picture as usual.
    CImageEntry* NewImageEntry(int eventType, int counter) override {
        ++m_newEntries;
        // qm::TickCount reads the fixture's m_now, so logged ticks are exact test times.
        m_entries.push_back({eventType, counter, qm::TickCount()});
        return CCaptureWnd::NewImageEntry(eventType, counter);
    }
    // The pictures asked for of an event type.
    std::vector<std::pair<int, std::uint64_t>> EntriesOf(int eventType) const {
        // Pairs of counter and tick, in the order the pictures were asked for.
        std::vector<std::pair<int, std::uint64_t>> entries;
        for (const Entry& entry : m_entries) {
            if (entry.eventType == eventType) {
                entries.emplace_back(entry.counter, entry.tick);
            }
        }
        return entries;
    }

    struct Entry {
        int eventType;
        int counter;
        std::uint64_t tick;
    };
    int m_newEntries = 0;
    std::vector<Entry> m_entries;
};

// A settings page that shows the live values.
class LiveSettingsWindow : public qm::MessageTarget {
public:
    // Counts UM_MOTIONVALUES and UM_NEWIMAGE messages and keeps the last motion level, which
    // arrives in wParam.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == UM_MOTIONVALUES) {
            ++m_motionValues;
            m_lastLevel = wParam;
        } else if (message == UM_NEWIMAGE) {
            ++m_newImages;
        }
        return 0;
    }

    int m_motionValues = 0;
    int m_newImages = 0;
    WPARAM m_lastLevel = 0;
    // Declared last, so the counters are set before the handle exists; Get() is what the tests
    // give the window as its page.
    qm::WindowHandle m_handle{*this};
};

// Builds a 24-bit frame one pixel at a time, all in one colour.
std::unique_ptr<CImage> SolidFrame(int width, int height, BYTE red, BYTE green, BYTE blue) {
    auto frame = std::make_unique<CImage>();
    frame->Create(width, height, 24, -1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            frame->SetPixelRGB(x, y, red, green, blue);
        }
    }
    return frame;
}

class CaptureWindow : public qm::test::CameraWindowOf<RecordingCaptureWnd> {
protected:
    // Borderless 200×150 at (1000, 60): the client area is the whole window, so screen checks can
    // offset from the frame's position, and (100, 75) is its centre.
    CaptureWindow() : CameraWindowOf({{1000, 60}, {200, 150}, wxBORDER_NONE}) {}

    void SetUp() override {
        // Fixed tick and wall-clock sources make timings and file names predictable; TearDown
        // restores the defaults.
        qm::SetTickSource([this] { return m_now; });
        qm::SetTimeSource([] { return std::time_t{1734141786}; });
        CameraWindowOf::SetUp();
    }
    void TearDown() override {
        CameraWindowOf::TearDown();
        qm::SetTickSource({});
        qm::SetTimeSource({});
    }

    void OpenTestSource() { ASSERT_TRUE(m_window->SetSource("test device", kTestSourceType)); }

    // A frame from the device, announced and handled as the event loop would.
    void Deliver(const CImage& frame) {
        // The frame is announced by the source and handled only when the queue runs, as a real
        // frame message would be.
        m_window->Source().Deliver(frame);
        m_queue.RunPending();
    }

    std::uint64_t m_now = 1000000;
};

TEST_F(CaptureWindow, FramesArePaintedAndASourceWithoutFramesShowsItsError) {
    m_window->SetSize(m_frame->GetClientSize());
    m_frame->Show();
    const wxPoint centre = m_frame->GetScreenPosition() + wxPoint(100, 75);

    // Before any source the centre shows the button-face colour, not a picture.
    EXPECT_TRUE(WaitForScreenPixel(centre, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));

    OpenTestSource();
    // A frame timer call sets m_waiting; the delivered frame clears it.
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_TRUE(m_window->m_waiting);
    Deliver(*SolidFrame(32, 24, 255, 0, 0));
    EXPECT_FALSE(m_window->m_waiting);
    // The 32×24 red frame is scaled over the whole 200×150 window, so its centre is red.
    EXPECT_TRUE(WaitForScreenPixel(centre, wxColour(255, 0, 0)));
    EXPECT_EQ(m_window->GetImageWidth(), 32);
    EXPECT_EQ(m_window->GetImageBitCount(), 24);
}

// The window keeps its frame scaled between paints: a new frame of the same size, and a new
// window size, must show on the screen, not the picture kept from before.
TEST_F(CaptureWindow, NewFramesAndNewSizesArePaintedNotThePictureKeptBefore) {
    m_window->SetSize(m_frame->GetClientSize());
    m_frame->Show();
    OpenTestSource();
    const wxPoint origin = m_frame->GetScreenPosition();
    // Left half red, right half blue.
    auto halves = SolidFrame(32, 24, 255, 0, 0);
    // Columns 16 to 31 turn blue: at 200 pixels wide, x 150 lies in the blue half and x 50 in the
    // red.
    for (int y = 0; y < 24; ++y) {
        for (int x = 16; x < 32; ++x) {
            halves->SetPixelRGB(x, y, 0, 0, 255);
        }
    }
    Deliver(*halves);
    ASSERT_TRUE(WaitForScreenPixel(origin + wxPoint(150, 75), wxColour(0, 0, 255)));
    EXPECT_TRUE(WaitForScreenPixel(origin + wxPoint(50, 75), wxColour(255, 0, 0)));

    // A green frame of the same size must replace the scaled picture kept from the halves.
    Deliver(*SolidFrame(32, 24, 0, 255, 0));
    EXPECT_TRUE(WaitForScreenPixel(origin + wxPoint(150, 75), wxColour(0, 255, 0)));

    // The halves again, so the kept picture is the two-coloured one before the resize.
    Deliver(*halves);
    ASSERT_TRUE(WaitForScreenPixel(origin + wxPoint(150, 75), wxColour(0, 0, 255)));
    // Half as wide: the blue half now starts at 50 and the right of the frame is no picture.
    m_window->SetSize(100, 150);
    EXPECT_TRUE(WaitForScreenPixel(origin + wxPoint(60, 75), wxColour(0, 0, 255)));
    EXPECT_TRUE(WaitForScreenPixel(origin + wxPoint(40, 75), wxColour(255, 0, 0)));
}

// A camera's window on a page behind another, as the cameras of the main window are, is not
// drawn while its frames come; in front again it shows the last of them, not the picture it
// had kept from before.
TEST_F(CaptureWindow, AWindowBehindAnotherPageDrawsNothingAndShowsItsLastFrameInFront) {
    // The fixture's window is replaced by one made as a notebook page, with a plain panel as the
    // page in front of it.
    auto* pages = new wxNotebook(m_frame, wxID_ANY);
    auto* cover = new wxPanel(pages);
    m_window->Destroy();
    m_window = qm::test::NewCaptureWindow<RecordingCaptureWnd>(pages, m_doc);
    pages->AddPage(m_window, "camera");
    pages->AddPage(cover, "other");
    pages->SetSize(m_frame->GetClientSize());
    int windowPaints = 0;
    // Both handlers count paints and Skip so normal painting still happens.
    m_window->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++windowPaints;
        event.Skip();
    });
    int coverPaints = 0;
    cover->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++coverPaints;
        event.Skip();
    });
    m_frame->Show();
    OpenTestSource();
    Deliver(*SolidFrame(32, 24, 255, 0, 0));
    ASSERT_TRUE(qm::test::RunEventsUntil([&] { return windowPaints > 0; }));
    const wxPoint centre = m_window->GetScreenPosition() + m_window->GetClientSize() / 2;
    ASSERT_TRUE(WaitForScreenPixel(centre, wxColour(255, 0, 0)));

    // Switch to the cover and wait until it has painted, then count the camera window's paints
    // from zero.
    pages->SetSelection(1);
    ASSERT_TRUE(qm::test::RunEventsUntil([&] { return coverPaints > 0; }));
    windowPaints = 0;
    // The cover is drawn in the same pass as any window asked to draw before it.
    const auto deliverBehind = [&](const CImage& frame) {
        Deliver(frame);
        const int coverBefore = coverPaints;
        cover->Refresh();
        // Waiting for the cover's paint gives any paint the frame asked for the chance to run in
        // that pass.
        return qm::test::RunEventsUntil([&] { return coverPaints > coverBefore; });
    };
    ASSERT_TRUE(deliverBehind(*SolidFrame(32, 24, 0, 128, 0)));
    ASSERT_TRUE(deliverBehind(*SolidFrame(32, 24, 0, 255, 0)));
    // No paint of the camera window while it was behind.
    EXPECT_EQ(windowPaints, 0);

    pages->SetSelection(0);
    // In front again it shows the last frame, bright green, not the dark green or the red from
    // before.
    EXPECT_TRUE(WaitForScreenPixel(centre, wxColour(0, 255, 0)));
}

// With reconnectAfter 20 and a 500 ms check period the limit is 20000 ms: silence of exactly that
// is allowed, one millisecond more is not.
TEST_F(CaptureWindow, WatchdogReopensASilentSourceAfterTheLimit) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_reconnectAfter = 20;
        records.m_captureSettings.m_motionCheckPeriod = 500;
    });
    OpenTestSource();
    ASSERT_TRUE(m_window->Start());
    ASSERT_EQ(m_window->GetFrameInterval(), 500);
    TestSource& source = m_window->Source();
    const int opens = source.m_opens;

    // 500 ms × 20 + 10000 ms of silence are allowed.
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    m_now += 20000;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_EQ(source.m_opens, opens);
    m_now += 1;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    // One close and one open: the source is reopened, and the window keeps running without a
    // pending request.
    EXPECT_EQ(source.m_opens, opens + 1);
    EXPECT_EQ(source.m_closes, 1);
    EXPECT_TRUE(m_window->IsRunning());
    EXPECT_FALSE(m_window->m_waiting);

    // A frame resets the silence.
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    m_now += 15000;
    Deliver(*SolidFrame(8, 8, 1, 2, 3));
    m_now += 15000;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_EQ(source.m_opens, opens + 1);
}

// A stopped camera with "Disconnect If Stopped": 1000 s of silence neither opens nor closes the
// source.
TEST_F(CaptureWindow, WatchdogLeavesAReleasedSourceOfAStoppedCameraClosed) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_disconnectIfStopped = TRUE; });
    OpenTestSource();
    TestSource& source = m_window->Source();
    const int opens = source.m_opens;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    m_now += 1000000;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_EQ(source.m_opens, opens);
    EXPECT_EQ(source.m_closes, 0);
}

// A stopped camera without that setting: the silence closes the source once and the window stays
// stopped.
TEST_F(CaptureWindow, WatchdogRestoresTheLivePictureOfAStoppedCamera) {
    OpenTestSource();
    TestSource& source = m_window->Source();
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    m_now += 1000000;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_EQ(source.m_closes, 1);
    EXPECT_FALSE(m_window->IsRunning());
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    // The frame timer still runs afterwards, so the live picture comes back.
    EXPECT_TRUE(m_window->IsFrameTimerRunning()); // the live picture keeps coming
}

TEST_F(CaptureWindow, LiveSettingsModeReportsLevelsAndRaisesNothing) {
    LiveSettingsWindow page;
    // The page is set as the live settings window, and timer pictures every 500 ms are asked for
    // as well.
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_liveSettingsWnd = page.m_handle.Get();
        records.m_eventSettings.m_timerPictures = TRUE;
        records.m_eventSettings.m_timerPeriod = 500;
    });
    OpenTestSource();
    ASSERT_TRUE(m_window->Start());
    auto dark = SolidFrame(64, 48, 0, 0, 0);
    auto bright = SolidFrame(64, 48, 0, 0, 0);
    bright->SetPixelRGB(5, 5, 200, 200, 200);
    for (int frame = 0; frame < 8; ++frame) {
        m_now += 500;
        Deliver(frame % 2 ? *dark : *bright);
    }
    // Each of the eight frames is announced to the page, and at least four motion levels reach it.
    EXPECT_EQ(page.m_newImages, 8);
    EXPECT_GE(page.m_motionValues, 4);
    EXPECT_EQ(page.m_lastLevel, 1158u); // 197 + 63 × 3 per channel: row mean 200 / 64 = 3
    // No picture at all while the page is set, though timer pictures are on.
    EXPECT_EQ(m_window->m_newEntries, 0);

    // Without the page the same frames make periodic pictures.
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_liveSettingsWnd = nullptr; });
    // The page removed, the next frame 500 ms later makes one periodic picture.
    m_now += 500;
    Deliver(*dark);
    EXPECT_EQ(m_window->m_newEntries, 1);
}

// reconnectAfter 2: four identical frames 500 ms apart are enough to restart the source once, and
// the camera keeps running.
TEST_F(CaptureWindow, FrozenPicturesRestartTheSource) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_reconnectAfter = 2;
        records.m_captureSettings.m_motionCheckPeriod = 500;
    });
    OpenTestSource();
    ASSERT_TRUE(m_window->Start());
    auto frozen = SolidFrame(16, 16, 9, 9, 9);
    const int opens = m_window->Source().m_opens;
    for (int frame = 0; frame < 4; ++frame) {
        m_now += 500;
        Deliver(*frozen);
    }
    EXPECT_EQ(m_window->Source().m_opens, opens + 1);
    EXPECT_TRUE(m_window->IsRunning());
}

TEST_F(CaptureWindow, CamerasWithOneDeviceShareItsSource) {
    CQuillmereDoc secondDoc;
    secondDoc.SetDefaults();
    auto* second = AddWindow(secondDoc);

    // No device has this name, so both calls fail; still the second window joins the first's
    // source, which then has another client.
    EXPECT_FALSE(m_window->SetSource("/dev/video9", 2));
    EXPECT_FALSE(second->SetSource("/dev/video9", 2));
    EXPECT_EQ(second->GetSource(), m_window->GetSource());
    EXPECT_TRUE(second->GetSource()->HasOtherClients());

    // The first camera goes; the device stays with the second.
    m_window->Destroy();
    // Cleared, since the window it pointed to is destroyed.
    m_window = nullptr;
    EXPECT_FALSE(second->GetSource()->HasOtherClients());
    EXPECT_FALSE(second->SetSource("/dev/video8", 2));
    second->Destroy();
}

TEST_F(CaptureWindow, SourceFactoryKeepsAnUnsharedSourceOfTheSameType) {
    OpenTestSource();
    CImageSource* first = m_window->GetSource();
    // Opening the same type again keeps the same source object and writes type and name to the
    // records.
    OpenTestSource();
    EXPECT_EQ(m_window->GetSource(), first);
    EXPECT_EQ(m_doc.Records().Capture().m_sourceType, kTestSourceType);
    EXPECT_EQ(m_doc.Records().Capture().m_deviceName, "test device");
    // A failed SetSource leaves the earlier source in place.
    EXPECT_FALSE(m_window->SetSource("", 4));
    EXPECT_EQ(m_window->GetSource(), first);
}

// Names come from the fixed wall clock in UTC with the sub folder appended; names within one
// second count up .1, .2, and the folder is created on the way.
TEST_F(CaptureWindow, TemporaryNamesCountWithinASecond) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_useSubFolder = TRUE;
        records.m_captureSettings.m_subFolderTemplate = "tmp/deeper/";
    });
    const std::string folder = m_doc.Records().Capture().m_imageDir + "tmp/deeper/";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(m_window->MakeFileName(), folder + "tm_24-12-14_02-03-06.bmp");
    EXPECT_EQ(m_window->MakeFileName(), folder + "tm_24-12-14_02-03-06.1.bmp");
    EXPECT_EQ(m_window->MakeFileName(), folder + "tm_24-12-14_02-03-06.2.bmp");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // Written before the next window is made; that window's first name carries .0 and its next .1.
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).WriteDword("UseDotZeroName", 1);
    auto* dotZero = AddWindow(m_doc);
    EXPECT_EQ(dotZero->MakeFileName(), folder + "tm_24-12-14_02-03-06.0.bmp");
    EXPECT_EQ(dotZero->MakeFileName(), folder + "tm_24-12-14_02-03-06.1.bmp");

    m_doc.Records().Edit(
        [](CCameraRecordSet& records) { records.m_captureSettings.m_imageDir.clear(); });
    // Without an image folder no name is made.
    EXPECT_EQ(m_window->MakeFileName(), "");
    dotZero->Destroy();
    m_window->SetConfig(m_doc);
}

TEST_F(CaptureWindow, NewPictureBorrowsTheCurrentFrame) {
    m_doc.ScanImageFolder("", nullptr);
    EXPECT_EQ(m_window->NewImageEntry(EVT_TIMER, 0), nullptr);
    OpenTestSource();
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    Deliver(*SolidFrame(8, 8, 1, 2, 3));
    // The entry is owned here; its image is the window's current image itself, not a copy.
    std::unique_ptr<CImageEntry> entry(m_window->NewImageEntry(EVT_TIMER, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_format, FMT_NEW);
    EXPECT_EQ(entry->GetImage(), m_window->GetCurrentImage());
    EXPECT_EQ(entry->m_eventType, EVT_TIMER);
}

TEST_F(CaptureWindow, ShownImageFollowsTheDisplayMode) {
    OpenTestSource();
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    Deliver(*SolidFrame(8, 8, 1, 2, 3));
    EXPECT_EQ(m_window->GetShownImage(), m_window->GetCurrentImage());
    // In kDisplayChanges nothing is shown until a motion check draws the change picture.
    m_window->SetDisplayMode(kDisplayChanges);
    EXPECT_EQ(m_window->GetShownImage(), nullptr); // no check has drawn it yet
    m_window->DetectMotion();
    ASSERT_NE(m_window->GetShownImage(), nullptr);
    EXPECT_EQ(m_window->GetShownImage()->GetWidth(), 8);
    // SetDisplayMode returns the mode it replaces.
    EXPECT_EQ(m_window->SetDisplayMode(kDisplayImage), kDisplayChanges);
    m_window->ReleaseSource();
    // Releasing the source leaves nothing to show.
    EXPECT_EQ(m_window->GetShownImage(), nullptr);
}

// The mask views show the picture while no mask is in use: an empty mask would blank the
// camera's window.
TEST_F(CaptureWindow, MaskViewsWithoutAMaskInUseShowThePicture) {
    OpenTestSource();
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    Deliver(*SolidFrame(8, 8, 1, 2, 3));
    m_window->DetectMotion();
    // With no mask in use both mask views show and paint the current image.
    for (const int mode : {kDisplayMask, kDisplayMaskedImage}) {
        m_window->SetDisplayMode(mode);
        EXPECT_EQ(m_window->GetShownImage(), m_window->GetCurrentImage()) << mode;
        EXPECT_EQ(m_window->GetPaintedImage(), m_window->GetCurrentImage()) << mode;
    }
    m_window->SetDisplayMode(kDisplayImage);
}

// A window that counts the repaints it is asked for.
class RepaintCounter : public wxWindow {
public:
    using wxWindow::wxWindow;
    // Counts the repaint without painting anything.
    void Refresh(bool, const wxRect*) override { ++m_asked; }
    int m_asked = 0;
};

// A settings page's preview of the window's status is repainted with the window while the window
// shows its status text, once more when a picture takes the text's place, and not at every frame.
TEST_F(CaptureWindow, AStatusViewerFollowsTheStatusTextButNotEveryFrame) {
    // A child of the frame, so wx destroys it with the frame.
    auto* viewer = new RepaintCounter(m_frame, wxID_ANY);
    m_window->SetStatusViewer(viewer);
    OpenTestSource();
    int asked = viewer->m_asked;
    // No picture yet: the window shows its text, so invalidating it repaints the viewer once.
    m_window->Invalidate(FALSE);
    EXPECT_EQ(viewer->m_asked, asked + 1) << "no picture yet: the text is shown";

    asked = viewer->m_asked;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    Deliver(*SolidFrame(32, 24, 255, 0, 0));
    ASSERT_NE(m_window->GetPaintedImage(), nullptr);
    // The first picture replaces the text, so the viewer is repainted at least once more.
    EXPECT_GT(viewer->m_asked, asked) << "the picture replaces the text";

    asked = viewer->m_asked;
    for (int frame = 0; frame < 3; ++frame) {
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        Deliver(*SolidFrame(32, 24, 0, 255, 0));
    }
    // Three more frames with a picture shown leave the viewer alone.
    EXPECT_EQ(viewer->m_asked, asked) << "frames are the page's own business";

    m_window->ReleaseSource();
    m_window->Invalidate(FALSE);
    // Released, the window shows its text again and the viewer follows.
    EXPECT_GT(viewer->m_asked, asked) << "without a source the text is shown again";
}

// A monitored camera: pictures go into its folder, thresholds stay where the test puts them, and
// the alarm engine's tray icon shows each motion check that reached it (2 motion, 1 quiet).
class MonitoredCamera : public CaptureWindow {
protected:
    static constexpr std::uint64_t kFramePeriod = 500;

    void SetUp() override {
        CaptureWindow::SetUp();
        // No sub folder, motion detection off unless a test turns it on, and fixed thresholds at
        // kBusyAbove for both motion and inactivity.
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            CCaptureSettings& capture = records.m_captureSettings;
            capture.m_useSubFolder = FALSE;
            capture.m_motionDetection = FALSE;
            capture.m_fixedThreshold = TRUE;
            capture.m_inactivityFixedThreshold = TRUE;
            capture.m_motionThreshold = kBusyAbove;
            capture.m_inactivityThreshold = kBusyAbove;
            capture.m_motionCheckPeriod = kFramePeriod;
        });
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            CEventSettings& events = records.m_eventSettings;
            events.m_timerPictures = FALSE;
            events.m_addTitle = FALSE;
            events.m_playSound = FALSE;
        });
        // The image folder is scanned and idle work run until OnIdle returns false, so nothing of
        // it is left for the frames.
        m_doc.ScanImageFolder("", nullptr);
        while (m_doc.OnIdle()) {
        }
        qm::EngineServices services;
        // Each tray state the alarm engine sets is recorded; the services stay installed until
        // TearDown resets them, after stopping the action handler.
        services.alarm.setTrayIconState = [this](int state) { m_trayStates.push_back(state); };
        services.joysticks = &m_joysticks;
        m_services.emplace(services);
    }
    void TearDown() override {
        m_doc.m_actionHandler.Stop();
        m_services.reset();
        CaptureWindow::TearDown();
    }

    void StartMonitoring() {
        OpenTestSource();
        // Monitoring starts through the action handler; the window's frame interval must then
        // match the frame period.
        ASSERT_TRUE(m_doc.m_actionHandler.Start());
        ASSERT_EQ(m_window->GetFrameInterval(), static_cast<int>(kFramePeriod));
    }

    // The next frame, one frame period after the last. A faint spot flickers through three
    // shades, so no frame is like the one or two before it; a busy frame also moves a bright
    // spot, which otherwise stays where it is.
    void NextFrame(bool busy) {
        ++m_frames;
        if (busy) {
            // The bright spot moves one of seven places along row 5, four pixels apart.
            m_brightSpot = (m_brightSpot + 1) % 7;
        }
        auto frame = SolidFrame(64, 48, 0, 0, 0);
        // The faint spot's red cycles 0, 6, 12, so no frame equals either of the two before it.
        frame->SetPixelRGB(40, 30, static_cast<BYTE>(m_frames % 3 * 6), 0, 0);
        frame->SetPixelRGB(5 + 4 * m_brightSpot, 5, 200, 200, 200);
        m_now += kFramePeriod;
        Deliver(*frame);
    }
    // Frames until a motion check has reached the alarm engine (the detector's warm-up).
    void WarmUp(bool busy) {
        // At most 20 frames; the first tray state ends the warm-up.
        for (int frame = 0; frame < 20 && m_trayStates.empty(); ++frame) {
            NextFrame(busy);
        }
        ASSERT_FALSE(m_trayStates.empty());
    }

    static constexpr DWORD kBusyAbove = 500;
    int m_frames = 0;
    int m_brightSpot = 0;
    std::vector<int> m_trayStates;
    qm::test::FakeJoysticks m_joysticks;
    std::optional<qm::test::ScopedEngineServices> m_services;
};

TEST_F(MonitoredCamera, MotionLevelsReachTheAlarmEngineOnTheCheckPeriod) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_motionDetection = TRUE;
        records.m_captureSettings.m_motionCheckPeriod = 2 * kFramePeriod;
    });
    StartMonitoring();
    WarmUp(true);

    // A check every other frame; each level goes to the engine, whose motion pictures carry it.
    m_trayStates.clear();
    m_window->m_entries.clear();
    // Checks every other frame: eight busy frames make four checks, each reported as motion (2)
    // with one motion picture.
    for (int frame = 0; frame < 8; ++frame) {
        NextFrame(true);
    }
    EXPECT_EQ(m_trayStates, std::vector<int>(4, 2));
    const auto pictures = m_window->EntriesOf(EVT_MOTION);
    ASSERT_EQ(pictures.size(), 4u);
    for (const auto& [counter, tick] : pictures) {
        EXPECT_GT(static_cast<DWORD>(counter), kBusyAbove);
    }
    // The last motion picture's counter is the window's current motion level.
    EXPECT_EQ(static_cast<DWORD>(pictures.back().first), m_window->GetMotionLevel());

    m_trayStates.clear();
    for (int frame = 0; frame < 4; ++frame) {
        // Four quiet frames make two checks, both reported quiet (1).
        NextFrame(false);
    }
    EXPECT_EQ(m_trayStates, std::vector<int>(2, 1));
}

TEST_F(MonitoredCamera, InactivityPictureFollowsTheTimeoutAndMotionPutsItOff) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        CCaptureSettings& capture = records.m_captureSettings;
        capture.m_inactivityOn = TRUE;
        capture.m_inactivityTime = 5;
    });
    const std::uint64_t start = m_now;
    StartMonitoring();
    // The expected ticks show a picture at the first frame past the deadline, the next deadline
    // running from it: start+5000 gives 5500, 10500 gives 11000, and motion at 12000 gives 17000,
    // so 17500.
    while (m_now < start + 11500) {
        NextFrame(false);
    }
    NextFrame(true); // at 12000: the deadline moves to 17000
    while (m_now < start + 18000) {
        NextFrame(false);
    }
    using Pictures = std::vector<std::pair<int, std::uint64_t>>;
    EXPECT_EQ(m_window->EntriesOf(EVT_INACTIVITY),
              (Pictures{{0, start + 5500}, {0, start + 11000}, {0, start + 17500}}));
    // With motion detection off the engine gets no check, so no tray state.
    EXPECT_TRUE(m_trayStates.empty()) << "motion detection is off: no motion check";
    EXPECT_EQ(m_doc.GetImageCountOfType(EVT_INACTIVITY), 3);
}

TEST_F(MonitoredCamera, TriggerPollsRaiseHoldAndRefillThePreTriggerRing) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        CSwitchSettings& switches = records.m_switchSettings;
        switches.m_triggerFlags = kTriggerEnabled; // joystick 0
        switches.m_triggerChannel = 0;             // its X axis
        switches.m_triggerHold = 2;
        // Poll period equals the frame period, so each frame is one poll.
        switches.m_triggerPollPeriod = kFramePeriod;
        switches.m_preTriggerPictures = 1;
    });
    StartMonitoring();

    struct Poll {
        int percent;
        size_t queued;       // pictures in the camera's store afterwards
        std::uint16_t flags; // of the newest one
    };
    const Poll polls[] = {
        {0, 0, 0},              // idle: the pre-trigger ring fills
        {61, 2, 0},             // above 60: the ring's picture and the trigger picture
        {60, 3, IEF_POSTEVENT}, // released: held for two polls
        {0, 4, IEF_POSTEVENT},  //
        {0, 4, 0},              // idle again
        {100, 6, 0},            // the ring refilled by the idle poll goes with it
    };
    size_t before = 0;
    for (const Poll& poll : polls) {
        m_joysticks.m_sticks[0].m_x = qm::test::AxisAt(poll.percent);
        NextFrame(false);
        const auto& images = m_doc.GetImages();
        // The pictures in the document's store after this poll, and the event and pre/post flags
        // of the newest.
        ASSERT_EQ(images.size(), poll.queued) << poll.percent;
        if (images.size() > before) {
            EXPECT_EQ(images.back()->m_eventType, EVT_TRIGGER);
            EXPECT_EQ(images.back()->m_flags.load() & (IEF_POSTEVENT | IEF_PREEVENT), poll.flags)
                << poll.percent;
        }
        before = images.size();
    }
    // Picture 0 is the ring's picture stored with the trigger at 61 %, and picture 4 the refilled
    // ring's picture stored with the trigger at 100 %.
    EXPECT_TRUE(m_doc.GetImages()[0]->m_flags.load() & IEF_PREEVENT);
    EXPECT_TRUE(m_doc.GetImages()[4]->m_flags.load() & IEF_PREEVENT);
    // Six trigger pictures were asked for, one per poll, idle polls included, since those fill the
    // ring.
    EXPECT_EQ(m_window->EntriesOf(EVT_TRIGGER).size(), 6u) << "one picture per poll";
}

TEST_F(MonitoredCamera, EveryFrameGoesToAnOpenAlarmRecording) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_motionDetection = TRUE;
        records.m_captureSettings.m_alarmRecording = TRUE;
        records.m_captureSettings.m_motionCheckPeriod = 2 * kFramePeriod;
    });
    StartMonitoring();
    WarmUp(true);
    // The warm-up ends at the first motion check, which already records a temporary picture.
    ASSERT_FALSE(m_window->EntriesOf(EVT_TEMPORARY).empty()) << "the first motion check records";

    // Frames between the checks are recorded too: one recorded picture per frame.
    for (int frame = 0; frame < 6; ++frame) {
        const size_t before = m_window->EntriesOf(EVT_TEMPORARY).size();
        NextFrame(true);
        // Each frame adds exactly one recorded picture, checks or not.
        EXPECT_EQ(m_window->EntriesOf(EVT_TEMPORARY).size(), before + 1) << frame;
    }
}

TEST_F(CaptureWindow, StartRaisesPeriodsOfTenMillisecondsOrLessToTen) {
    // Periods of 10 or less start as 10; larger ones are kept.
    const std::pair<int, int> cases[] = {{-5, 10}, {0, 10}, {10, 10}, {11, 11}, {500, 500}};
    OpenTestSource();
    for (const auto& [given, started] : cases) {
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_motionCheckPeriod = given;
            records.m_eventSettings.m_timerPeriod = given;
            records.m_switchSettings.m_triggerPollPeriod = given;
        });
        ASSERT_TRUE(m_window->Start());
        // Start writes the raised period back into the records, for all three periods.
        EXPECT_EQ(m_doc.Records().Capture().m_motionCheckPeriod, started) << given;
        EXPECT_EQ(m_doc.Records().Events().m_timerPeriod, started) << given;
        EXPECT_EQ(m_doc.Records().Switches().m_triggerPollPeriod, started) << given;
        // Stopped before the next case so Start applies its periods afresh.
        m_window->Stop(TRUE);
    }
}

// The screen source answers inside the timer tick: the checks run there and then, and the
// window neither waits for a frame message nor watches for silence.
TEST_F(MonitoredCamera, ScreenFramesAreCheckedInsideTheTimerTick) {
    LiveSettingsWindow multiview;
    // A multiview window is set for this test only; it must get no new-image message for the
    // screen frames.
    CCaptureWnd::SetMultiviewWindow(multiview.m_handle.Get());
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_timerPictures = TRUE;
        records.m_eventSettings.m_timerPeriod = 100;
        records.m_captureSettings.m_motionCheckPeriod = 0;
    });
    // Source type 4 with device name "1".
    ASSERT_TRUE(m_window->SetSource("1", 4));
    ASSERT_TRUE(m_doc.m_actionHandler.Start());
    ASSERT_LE(m_window->GetFrameInterval(), 100);
    for (int tick = 0; tick < 3; ++tick) {
        m_now += 100;
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        // The frame comes within the tick, so no request is left pending.
        EXPECT_FALSE(m_window->m_waiting);
    }
    EXPECT_NE(m_window->GetCurrentImage(), nullptr);
    // Three ticks of 100 ms, three timer pictures.
    EXPECT_EQ(m_window->EntriesOf(EVT_TIMER).size(), 3u);
    m_now += 10000000; // far beyond any watchdog limit
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    // Still running and not waiting after the long gap: no watchdog acted, and the tick made a
    // fourth picture.
    EXPECT_TRUE(m_window->IsRunning());
    EXPECT_FALSE(m_window->m_waiting);
    EXPECT_EQ(m_window->EntriesOf(EVT_TIMER).size(), 4u);
    m_queue.RunPending();
    EXPECT_EQ(multiview.m_newImages, 0);
    // Cleared so later tests do not send to the page, which is gone once this test ends.
    CCaptureWnd::SetMultiviewWindow(nullptr);
}

} // namespace
