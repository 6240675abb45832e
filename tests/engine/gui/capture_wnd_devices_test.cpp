#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/dispatch_queue.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

constexpr int kDriverSourceType = 1;

class CaptureWindowDevices : public ::testing::Test {
protected:
    void SetUp() override {
        CTestPatternDevice::ResetSettings();
        CTestPatternDevice::UseSteppedClock(true);
        m_doc.SetDefaults();
        m_doc.m_captureSettings.m_imageDir = m_folder.Path().string() + "/";
        m_frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(40, 40), wxSize(320, 240));
        m_window = new CCaptureWnd(m_frame);
        m_window->SetConfig(&m_doc.m_captureSettings);
        m_window->SetSize(m_frame->GetClientSize());
    }
    void TearDown() override {
        delete m_frame;
        CTestPatternDevice::UseSteppedClock(false);
    }

    // One frame request of the window, one frame of the device, handed over as the event loop
    // would; the stamp of the frame the window then holds.
    CTestPatternStamp NextFrame() {
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
        CTestPatternStamp stamp;
        const CImage* frame = m_window->GetCurrentImage();
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_TRUE(ReadTestPatternStamp(*frame->GetDIB(), frame->GetBits(), stamp));
        }
        return stamp;
    }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    CCaptureWnd* m_window = nullptr;
};

TEST_F(CaptureWindowDevices, DriverListStartsWithTheTestPattern) {
    std::vector<std::string> names;
    ASSERT_TRUE(m_window->GetDriverList(names));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Test Pattern");
    EXPECT_LE(names.size(), 10u);
}

TEST_F(CaptureWindowDevices, TestPatternDriverShowsMovingFrames) {
    m_doc.m_captureSettings.m_width = 320;
    m_doc.m_captureSettings.m_height = 240;
    m_doc.m_captureSettings.m_resetFormat = TRUE;
    ASSERT_TRUE(m_window->SetSource("test pattern", kDriverSourceType));
    EXPECT_EQ(m_window->GetSource()->GetType(), kDriverSourceType);
    EXPECT_EQ(m_doc.m_captureSettings.m_sourceType, kDriverSourceType);

    const CTestPatternStamp first = NextFrame();
    ASSERT_NE(m_window->GetCurrentImage(), nullptr);
    const std::vector<BYTE> firstBits(m_window->GetCurrentImage()->GetBits(),
                                      m_window->GetCurrentImage()->GetBits() +
                                          m_window->GetCurrentImage()->GetImageSize());
    const CTestPatternStamp second = NextFrame();
    EXPECT_EQ(second.counter, first.counter + 1);
    EXPECT_EQ(m_window->GetImageWidth(), 320);
    EXPECT_EQ(m_window->GetImageHeight(), 240);
    EXPECT_EQ(m_window->GetImageBitCount(), 24);
    EXPECT_EQ(m_doc.m_captureSettings.m_depth, 24);
    EXPECT_NE(std::vector<BYTE>(m_window->GetCurrentImage()->GetBits(),
                                m_window->GetCurrentImage()->GetBits() +
                                    m_window->GetCurrentImage()->GetImageSize()),
              firstBits);
}

TEST_F(CaptureWindowDevices, AnUnknownDriverNameIsReported) {
    EXPECT_FALSE(m_window->SetSource("No Such Camera", kDriverSourceType));
    EXPECT_EQ(m_window->GetSource()->GetErrorText(),
              "Could not find the selected Capture Driver: No Such Camera\nPlease check your "
              "configuration.");
}

} // namespace
