/*
 * Drives the capture controls, format and tuner dialogs against a test-pattern device whose clock
 * only moves when the test steps it. SetUp resets the device settings, turns on the stepped clock,
 * opens the device, picks 160×120 and streams frames into BrightnessSink. TearDown closes the
 * device before turning the stepped clock off again. The controls test checks that a slider
 * changes the next frame at once and that Cancel puts the old value back on the device.
 */
#include "imaging/gui/capture_controls_dlg.h"
#include "imaging/gui/capture_format_dlg.h"
#include "imaging/gui/capture_tuner_dlg.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/string_ids.h"

#include <gtest/gtest.h>
#include <mutex>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>

namespace {

// Keeps the mean brightness of the picture below the stamp of the last frame.
class BrightnessSink : public CCaptureSink {
public:
    // Averages every byte of the picture rows and skips the padding at the end of each row,
    // because x stops at width·3 while rows advance by the padded stride. For a 160×120 frame, 80
    // rows of 480 bytes (38400 bytes) are summed.
    void OnCaptureFrame(const BITMAPINFOHEADER& header, const BYTE* bits, std::size_t) override {
        const std::size_t stride = DibStride24(header.biWidth);
        const int pictureRows = header.biHeight - 40; // bottom-up: the stamp is at the end
        long long sum = 0;
        for (int y = 0; y < pictureRows; ++y) {
            for (int x = 0; x < header.biWidth * 3; ++x) {
                sum += bits[static_cast<std::size_t>(y) * stride + x];
            }
        }
        // The mean is written under the same lock that Mean takes, so a reader never sees a value
        // in the middle of being written.
        std::lock_guard lock(m_mutex);
        m_mean = static_cast<double>(sum) / (static_cast<double>(pictureRows) * header.biWidth * 3);
    }
    void OnCaptureError(const std::string&) override {}

    double Mean() {
        std::lock_guard lock(m_mutex);
        return m_mean;
    }

private:
    std::mutex m_mutex;
    double m_mean = 0;
};

class CaptureDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        CTestPatternDevice::ResetSettings();
        // With the stepped clock, frames are only produced when StepClock is called, so each
        // reading follows a known change.
        CTestPatternDevice::UseSteppedClock(true);
        ASSERT_TRUE(m_device.Open());
        CCaptureFormat format;
        ASSERT_TRUE(m_device.ChooseFormat(160, 120, format));
        ASSERT_TRUE(m_device.StartStreaming(&m_sink));
    }
    // The device is closed before the clock goes back to normal, so no frame is made after the
    // sink and device are torn down.
    void TearDown() override {
        m_device.Close();
        CTestPatternDevice::UseSteppedClock(false);
    }

    // Advances the clock and then reads the sink. The tests rely on the new frame having reached
    // the sink by the time Mean is read.
    double NextFrameMean() {
        CTestPatternDevice::StepClock();
        return m_sink.Mean();
    }

    CTestPatternDevice m_device;
    BrightnessSink m_sink;
};

TEST_F(CaptureDialogs, ControlsChangeTheNextFrameAndCancelRestoresThem) {
    const double before = NextFrameMean();
    auto* dialog = new CCaptureControlsDlg(nullptr, m_device, true);
    dialog->Show();
    ASSERT_NE(dialog->GetSlider(kControlBrightness), nullptr);
    ASSERT_NE(dialog->GetSlider(kControlContrast), nullptr);
    // 128 is the brightness the reset device starts with, and Cancel must restore it further down.
    EXPECT_EQ(dialog->GetSlider(kControlBrightness)->GetValue(), 128);
    ASSERT_NE(dialog->GetInputChoice(), nullptr);
    EXPECT_EQ(dialog->GetInputChoice()->GetStringSelection(), "Composite");

    dialog->MoveSlider(kControlBrightness, 200);
    // Raising brightness from 128 to 200 must lift the mean of the picture bytes by more than 40
    // on the very next frame.
    EXPECT_GT(NextFrameMean(), before + 40);

    // Cancel is sent as a button event with the button as its source, the way a click would
    // arrive, so the dialog's own handler does the restoring.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(dialog->FindWindow(wxID_CANCEL));
    dialog->ProcessWindowEvent(cancel);
    // After Cancel the picture must come back to within 2 of its first mean, and the device itself
    // must report brightness 128 again.
    EXPECT_NEAR(NextFrameMean(), before, 2.0);
    int brightness = 0;
    ASSERT_TRUE(m_device.GetControl(kControlBrightness, brightness));
    EXPECT_EQ(brightness, 128);
    dialog->Destroy();
}

TEST_F(CaptureDialogs, FormatDialogOffersTheDeviceSizesAndGivesTheChoice) {
    // The dialog starts from the choice it is given and reports 160×120 at 15 frames per second
    // before any change.
    CCaptureFormatDlg dialog(nullptr, m_device, {160, 120, 15});
    CCaptureFormatChoice choice = dialog.GetChoice();
    EXPECT_EQ(choice.width, 160);
    EXPECT_EQ(choice.framesPerSecond, 15);
    EXPECT_TRUE(dialog.SelectSize(640, 480));
    // Only sizes the device offers can be selected, so 641×480 is refused and the 640×480 choice
    // stays.
    EXPECT_FALSE(dialog.SelectSize(641, 480));
    // The frame rate is a fraction, and 7.5 must come back unrounded.
    dialog.SetFramesPerSecond(7.5);
    choice = dialog.GetChoice();
    EXPECT_EQ(choice.width, 640);
    EXPECT_EQ(choice.height, 480);
    EXPECT_EQ(choice.framesPerSecond, 7.5);
}

TEST_F(CaptureDialogs, TunerDialogGivesThePlanAndChannel) {
    // The tuner dialog hands back the plan name and channel it was opened with, unchanged.
    CCaptureTunerDlg dialog(nullptr, {"Japan", 8});
    const CCaptureTunerChoice choice = dialog.GetChoice();
    EXPECT_EQ(choice.plan, "Japan");
    EXPECT_EQ(choice.channel, 8);
}

} // namespace
