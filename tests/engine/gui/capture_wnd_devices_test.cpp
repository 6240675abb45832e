/*
 * Tests a capture window on the test-pattern device: the driver list, moving frames, two cameras
 * sharing one named device on different inputs, device dialogs under "Disconnect If Stopped" and
 * under a long watchdog silence, dialog picture settings kept through a camera file, a refused
 * input on a shared device, and an unknown driver name. Each frame carries a stamp that
 * ReadTestPatternStamp reads back from its pixels, so tests check frame order and input without
 * comparing pictures. The test drives delivery itself: OnTimer asks for a frame,
 * CTestPatternDevice::StepClock makes one, and m_queue.RunPending hands it to the window.
 */
#include "engine/camera_file.h"
#include "engine/gui/capture_wnd.h"
#include "engine/ini_file.h"
#include "engine/quillmere_doc.h"
#include "imaging/answering_capture_dialogs.h"
#include "imaging/direct_show_source.h"
#include "imaging/image.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/dispatch_queue.h"
#include "platform/tick_clock.h"
#include "support/camera_window_fixture.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

using qm::test::kDriverSourceType;

// Fixture that adds, to the shared camera-window fixture, a way to read the stamp of the newest
// frame.
class CaptureWindowDevices : public qm::test::CameraWindow {
protected:
    // The stamp of the frame the window holds after the next frame.
    CTestPatternStamp NextStamp() {
        // NextFrame comes from the shared fixture, so the stamp read below belongs to the frame it
        // delivered.
        NextFrame();
        CTestPatternStamp stamp;
        const CImage* frame = m_window->GetCurrentImage();
        // EXPECT rather than ASSERT, because gtest's ASSERT only works in functions returning
        // void; without a frame a default stamp is returned and the test fails here.
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_TRUE(ReadTestPatternStamp(*frame->GetDIB(), frame->GetBits(), stamp));
        }
        return stamp;
    }
};

// The test-pattern device must head the list, and the list may hold at most ten names.
TEST_F(CaptureWindowDevices, DriverListStartsWithTheTestPattern) {
    std::vector<std::string> names;
    ASSERT_TRUE(m_window->GetDriverList(names));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Test Pattern");
    EXPECT_LE(names.size(), 10u);
}

TEST_F(CaptureWindowDevices, TestPatternDriverShowsMovingFrames) {
    // Size and format reset are set before the source opens, so the device comes up at 320×240.
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_width = 320;
        records.m_captureSettings.m_height = 240;
        records.m_captureSettings.m_resetFormat = TRUE;
    });
    // Given in lower case while the list shows "Test Pattern": the lookup must still find the
    // driver.
    ASSERT_TRUE(m_window->SetSource("test pattern", kDriverSourceType));
    EXPECT_EQ(m_window->GetSource()->GetType(), kDriverSourceType);
    // The chosen source type is also written back into the document's capture records.
    EXPECT_EQ(m_doc.Records().Capture().m_sourceType, kDriverSourceType);

    const CTestPatternStamp first = NextStamp();
    ASSERT_NE(m_window->GetCurrentImage(), nullptr);
    // The bits are copied now because the window's current image is what the next frame shows, so
    // a later comparison needs its own copy.
    const std::vector<BYTE> firstBits(m_window->GetCurrentImage()->GetBits(),
                                      m_window->GetCurrentImage()->GetBits() +
                                          m_window->GetCurrentImage()->GetImageSize());
    const CTestPatternStamp second = NextStamp();
    // Counters one apart: no frame was dropped or repeated between the two calls.
    EXPECT_EQ(second.counter, first.counter + 1);
    EXPECT_EQ(m_window->GetImageWidth(), 320);
    EXPECT_EQ(m_window->GetImageHeight(), 240);
    EXPECT_EQ(m_window->GetImageBitCount(), 24);
    EXPECT_EQ(m_doc.Records().Capture().m_depth, 24);
    // The second frame's pixels differ from the first's, so the picture really changes from frame
    // to frame.
    EXPECT_NE(std::vector<BYTE>(m_window->GetCurrentImage()->GetBits(),
                                m_window->GetCurrentImage()->GetBits() +
                                    m_window->GetCurrentImage()->GetImageSize()),
              firstBits);
}

// A second camera on the same named device finds it busy and joins the first camera's source;
// each then gets the frames of its own input.
TEST_F(CaptureWindowDevices, ASecondCameraSharesTheNamedDeviceOnItsOwnInput) {
    constexpr int kNamedSourceType = 2;
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        // Input 1 for this camera and input 2 for the second, both with a settle time of 0.
        records.m_captureSettings.m_input = 1;
        records.m_captureSettings.m_channelSettleTime = 0;
    });
    ASSERT_TRUE(m_window->SetSource("Test Pattern", kNamedSourceType));

    CQuillmereDoc otherDoc;
    otherDoc.SetDefaults();
    otherDoc.Records().Edit([&](CCameraRecordSet& records) {
        // The second camera saves into the fixture's temporary folder like the first.
        records.m_captureSettings.m_imageDir = m_folder.Path().string() + "/";
        records.m_captureSettings.m_input = 2;
        records.m_captureSettings.m_channelSettleTime = 0;
    });
    auto* other = AddWindow(otherDoc);
    EXPECT_TRUE(other->SetSource("Test Pattern", kNamedSourceType));
    // The same source object for both windows proves the second joined the first one's device.
    ASSERT_EQ(other->GetSource(), m_window->GetSource());

    std::vector<int> firstInputs;
    std::vector<int> otherInputs;
    // Six rounds: both windows ask, one clock step makes frames, the queue delivers them. Not
    // every round has to serve both cameras; each must get at least two frames.
    for (int i = 0; i < 6; ++i) {
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        other->OnTimer(CCaptureWnd::kFrameTimerId);
        // Read after the requests and before the clock step, so a changed number means a frame
        // arrived in this round.
        const std::uint64_t firstFrame = m_window->GetFrameNumber();
        const std::uint64_t otherFrame = other->GetFrameNumber();
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
        CTestPatternStamp stamp;
        if (m_window->GetFrameNumber() != firstFrame) {
            ASSERT_TRUE(ReadTestPatternStamp(*m_window->GetCurrentImage()->GetDIB(),
                                             m_window->GetCurrentImage()->GetBits(), stamp));
            firstInputs.push_back(stamp.input);
        }
        if (other->GetFrameNumber() != otherFrame) {
            ASSERT_TRUE(ReadTestPatternStamp(*other->GetCurrentImage()->GetDIB(),
                                             other->GetCurrentImage()->GetBits(), stamp));
            otherInputs.push_back(stamp.input);
        }
    }
    EXPECT_GE(firstInputs.size(), 2u);
    EXPECT_GE(otherInputs.size(), 2u);
    // Count equal to size: every frame the first window got was stamped with input 1, none with
    // the other camera's.
    EXPECT_EQ(std::count(firstInputs.begin(), firstInputs.end(), 1),
              static_cast<long>(firstInputs.size()));
    EXPECT_EQ(std::count(otherInputs.begin(), otherInputs.end(), 2),
              static_cast<long>(otherInputs.size()));
    EXPECT_NE(m_window->GetFrameDuration(), 0u);
    // The second window is destroyed here, while otherDoc, which it was made with, is still in
    // scope.
    other->Destroy();
}

// A device's own dialog stops the window for its time. With "Disconnect If Stopped" that stop
// must not give away the device the dialog works on; afterwards the window runs again (or stays
// stopped) as before, and only a real stop disconnects.
TEST_F(CaptureWindowDevices, SourceDialogsKeepTheDeviceOfACameraThatDisconnectsWhenStopped) {
    // Each source type with two of its dialogs (0 and 1 for type 1, 3 and 4 for type 2), once
    // running and once stopped.
    const struct {
        int type;
        int dialog;
        bool running;
    } cases[] = {{1, 0, true},  {1, 1, true},  {2, 3, true},  {2, 4, true},
                 {1, 0, false}, {1, 1, false}, {2, 3, false}, {2, 4, false}};
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_disconnectIfStopped = TRUE; });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", dialog " << c.dialog
                                        << (c.running ? ", running" : ", stopped"));
        // Lives for one case; it answers any format dialog with 320×240 and counts the format and
        // controls dialogs shown.
        qm::test::AnsweringDialogs dialogs;
        dialogs.m_format = {320, 240, 0};
        // Each case opens the source again, since the Stop at the end of the previous case closed
        // it.
        ASSERT_TRUE(m_window->SetSource("Test Pattern", c.type));
        if (c.running) {
            ASSERT_TRUE(m_window->Start());
        }
        // One frame first, so the device is known to stream before the dialog.
        NextStamp();
        m_window->ShowSettingsDialog(c.dialog);
        // Exactly one dialog of either kind per call.
        EXPECT_EQ(dialogs.m_formatDialogs + dialogs.m_controlsDialogs, 1);
        EXPECT_EQ(m_window->IsRunning(), c.running);
        // The source stays open even in the stopped cases, where a real stop would disconnect it.
        EXPECT_TRUE(m_window->IsSourceOpen());
        const CTestPatternStamp before = NextStamp();
        // Frames still come in unbroken order after the dialog.
        EXPECT_EQ(NextStamp().counter, before.counter + 1);

        // With "Disconnect If Stopped" this real stop closes the source, and the next case starts
        // from there.
        m_window->Stop(FALSE);
        EXPECT_FALSE(m_window->IsSourceOpen());
    }
}

// A dialog left open longer than the watchdog allows a silent device: the device is stopped for
// the dialog, which still works on it, so no camera may reopen it meanwhile; nor is the
// dialog's silence taken for the device's afterwards.
TEST_F(CaptureWindowDevices, NoWatchdogReopensTheDeviceUnderAnOpenDialog) {
    // The window's clock now reads now, so the test moves time by hand; the default clock returns
    // at the end.
    std::uint64_t now = 1000000;
    qm::SetTickSource([&now] { return now; });
    const struct {
        int type;
        int dialog;
    } cases[] = {{1, 0}, {1, 1}, {2, 3}, {2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", dialog " << c.dialog);
        qm::test::AnsweringDialogs dialogs;
        dialogs.m_format = {320, 240, 0};
        ASSERT_TRUE(m_window->SetSource("Test Pattern", c.type));
        ASSERT_TRUE(m_window->Start());
        NextStamp();
        const CImageSource* source = m_window->GetSource();
        // While the dialog is shown, four frame timer calls each advance the clock by 60 s, 240 s
        // in all, with no frame from the device.
        dialogs.m_whileShown = [&] {
            for (int tick = 0; tick < 4; ++tick) {
                now += 60000;
                m_window->OnTimer(CCaptureWnd::kFrameTimerId);
            }
        };
        m_window->ShowSettingsDialog(c.dialog);
        // The same source object afterwards: nothing closed and reopened the device under the
        // dialog.
        EXPECT_EQ(m_window->GetSource(), source);
        EXPECT_FALSE(m_window->IsAwaitingDevice());
        EXPECT_TRUE(m_window->IsRunning());
        dialogs.m_whileShown = nullptr;
        // Two more requests after the dialog: its silence must not now count as the device's, so
        // the window still does not wait for the device.
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        EXPECT_FALSE(m_window->IsAwaitingDevice());
        const CTestPatternStamp before = NextStamp();
        EXPECT_EQ(NextStamp().counter, before.counter + 1);
        // Stopped and released so the next case opens its own source.
        m_window->Stop(TRUE);
        m_window->ReleaseSource();
    }
    qm::SetTickSource({});
}

// Brightness, contrast and (for a numbered driver) the input set in the device's dialog are
// the camera's: kept in its file and put on the device when it opens again, after the device
// forgot them (plugged in again) and the program started anew.
TEST_F(CaptureWindowDevices, PictureSettingsOfTheDeviceDialogSurviveARePlugAndARestart) {
    // After the restart type 1 must come back on input 2, the one the dialog sets, and type 2 on
    // input 1.
    const struct {
        int type;
        int dialog;
        int input; // after the restart
    } cases[] = {{1, 1, 2}, {2, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // The device's settings start from the reset state in each case, so values from the
        // previous case do not carry over.
        CTestPatternDevice::ResetSettings();
        m_doc.Records().Edit(
            [&](CCameraRecordSet& records) { records.m_captureSettings.m_input = -1; });
        qm::test::AnsweringDialogs dialogs;
        // The dialog answers brightness 200, contrast 60 and input 2.
        dialogs.m_controls = {{kControlBrightness, 200}, {kControlContrast, 60}};
        dialogs.m_input = 2;
        ASSERT_TRUE(m_window->SetSource("Test Pattern", c.type));
        EXPECT_TRUE(m_window->ShowSettingsDialog(c.dialog));
        CIniFile file;
        // Written after the dialog, so the file holds what the dialog set.
        WriteCameraFile(m_doc, file);
        m_window->ReleaseSource();

        CTestPatternDevice::ResetSettings(); // plugged in again: the device forgot
        CQuillmereDoc restarted;
        restarted.SetDefaults();
        // Any() false: reading the file just written reports nothing.
        EXPECT_FALSE(ReadCameraFile(file, restarted).Any());
        auto* window = AddWindow(restarted);
        ASSERT_TRUE(window->SetSource("Test Pattern", c.type));
        // A separate device object reads the controls the new window put on the device; the
        // test-pattern settings are reset by the static ResetSettings, so they are not held per
        // object.
        CTestPatternDevice device;
        int brightness = 0;
        int contrast = 0;
        EXPECT_TRUE(device.GetControl(kControlBrightness, brightness));
        EXPECT_TRUE(device.GetControl(kControlContrast, contrast));
        EXPECT_EQ(brightness, 200);
        EXPECT_EQ(contrast, 60);
        // One frame round, so the input can be read from the frame's stamp.
        window->OnTimer(CCaptureWnd::kFrameTimerId);
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
        CTestPatternStamp stamp;
        ASSERT_NE(window->GetCurrentImage(), nullptr);
        ASSERT_TRUE(ReadTestPatternStamp(*window->GetCurrentImage()->GetDIB(),
                                         window->GetCurrentImage()->GetBits(), stamp));
        EXPECT_EQ(stamp.input, c.input);
        // Destroyed while restarted, the document it was made with, is still in scope.
        window->Destroy();
    }
}

// A camera whose input the shared device does not have is told so on its own, and neither its
// silence nor its watchdog disturbs the camera that the device serves: that one gets a frame
// at every request, long past the watchdog's limit.
TEST_F(CaptureWindowDevices, ARefusedInputLeavesTheOtherCamerasFrameRateWhole) {
    std::uint64_t now = 1000000;
    qm::SetTickSource([&now] { return now; });
    constexpr int kNamedSourceType = 2;
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_input = 1;
        // Motion detection off for both cameras.
        records.m_captureSettings.m_motionDetection = FALSE;
    });
    ASSERT_TRUE(m_window->SetSource("Test Pattern", kNamedSourceType));
    ASSERT_TRUE(m_window->Start());
    CQuillmereDoc refusedDoc;
    refusedDoc.SetDefaults();
    refusedDoc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_imageDir = m_folder.Path().string() + "/";
        // Input 7, which the device refuses, as the status text checked below says.
        records.m_captureSettings.m_input = 7;
        records.m_captureSettings.m_motionDetection = FALSE;
    });
    auto* refused = AddWindow(refusedDoc);
    // SetSource's result is not checked here; what matters is that this window joined the first
    // one's source.
    refused->SetSource("Test Pattern", kNamedSourceType);
    ASSERT_EQ(refused->GetSource(), m_window->GetSource());
    ASSERT_TRUE(refused->Start());
    const auto* source = dynamic_cast<const CDirectShowSource*>(m_window->GetSource());
    ASSERT_NE(source, nullptr);
    const CCaptureDevice* device = source->GetDevice();

    constexpr int kRequests = 200; // 100 s at 500 ms, five times the watchdog's limit
    int served = 0;
    for (int i = 0; i < kRequests; ++i) {
        now += 500;
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        refused->OnTimer(CCaptureWnd::kFrameTimerId);
        // Read after both requests, so a changed number means the first window was served in this
        // round.
        const std::uint64_t before = m_window->GetFrameNumber();
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
        served += m_window->GetFrameNumber() != before ? 1 : 0;
    }
    // All 200 requests served: the refused camera never held back the first one.
    EXPECT_EQ(served, kRequests);
    // The same device object: no watchdog reopened it over the 100 s.
    EXPECT_EQ(source->GetDevice(), device);
    EXPECT_TRUE(m_window->IsRunning());
    EXPECT_TRUE(refused->IsRunning());
    EXPECT_FALSE(refused->IsAwaitingDevice());
    // The refused camera runs but has no picture; only it reports the refusal, and the first
    // camera's status stays empty.
    EXPECT_EQ(refused->GetCurrentImage(), nullptr);
    EXPECT_EQ(refused->GetStatusText(), "The device refused input 7.");
    EXPECT_EQ(m_window->GetStatusText(), "");
    refused->Destroy();
    qm::SetTickSource({});
}

// An unknown name fails, yet the window still has a source object, which carries the error text.
TEST_F(CaptureWindowDevices, AnUnknownDriverNameIsReported) {
    EXPECT_FALSE(m_window->SetSource("No Such Camera", kDriverSourceType));
    EXPECT_EQ(m_window->GetSource()->GetErrorText(),
              "Could not find the selected Capture Driver: No Such Camera\nPlease check your "
              "configuration.");
}

} // namespace
