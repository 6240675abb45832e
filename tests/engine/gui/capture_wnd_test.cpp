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
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/utils.h>

namespace {

constexpr int kTestSourceType = 7;

// A device that delivers only when the test says so, as a capture thread's hand-off would.
class TestSource : public CImageSource {
public:
    using CImageSource::CImageSource;

    int GetType() override { return kTestSourceType; }
    int GetMaxInterval() override { return 500; }
    BOOL Open() override {
        ++m_opens;
        return m_opensSucceed;
    }
    void Close() override { ++m_closes; }
    BOOL Resume() override { return TRUE; }
    CImage* RequestFrame(CImageSourceClient*) override {
        ++m_requests;
        return nullptr;
    }

    void Deliver(const CImage& frame) {
        ServeClient(*m_pFirstClient, *frame.GetDIB(), frame.GetBits(), frame.GetImageSize(), 0);
    }

    int m_opens = 0;
    int m_closes = 0;
    int m_requests = 0;
    BOOL m_opensSucceed = TRUE;
};

class TestCaptureWnd : public CCaptureWnd {
public:
    using CCaptureWnd::CCaptureWnd;

    CImageEntry* NewImageEntry(int eventType, int counter) override {
        ++m_newEntries;
        return CCaptureWnd::NewImageEntry(eventType, counter);
    }
    TestSource& Source() { return *static_cast<TestSource*>(GetSource()); }

    int m_newEntries = 0;

protected:
    CImageSource* MakeSource(int type) override {
        return type == kTestSourceType ? new TestSource(this) : CCaptureWnd::MakeSource(type);
    }
};

// A settings page that shows the live values.
class LiveSettingsWindow : public qm::MessageTarget {
public:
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
    qm::WindowHandle m_handle{*this};
};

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

class CaptureWindow : public ::testing::Test {
protected:
    void SetUp() override {
        qm::SetTickSource([this] { return m_now; });
        qm::SetTimeSource([] { return std::time_t{1734141786}; });
        m_doc.SetDefaults();
        m_doc.m_captureSettings.m_imageDir = m_folder.Path().string() + "/";
        m_frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(1000, 60), wxSize(200, 150),
                              wxBORDER_NONE);
        m_window = new TestCaptureWnd(m_frame);
        m_window->SetConfig(&m_doc.m_captureSettings);
    }
    void TearDown() override {
        delete m_frame;
        qm::SetTickSource({});
        qm::SetTimeSource({});
    }

    void OpenTestSource() { ASSERT_TRUE(m_window->SetSource("test device", kTestSourceType)); }

    // A frame from the device, announced and handled as the event loop would.
    void Deliver(const CImage& frame) {
        m_window->Source().Deliver(frame);
        m_queue.RunPending();
    }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    std::uint64_t m_now = 1000000;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    TestCaptureWnd* m_window = nullptr;
};

bool ScreenPixelIs(const wxPoint& point, const wxColour& colour) {
    qm::test::SourceClient client;
    client.m_settings.m_deviceName = "1";
    CScreenSource screen(&client);
    const CImage* shot = screen.RequestFrame(&client);
    if (!shot) {
        return false;
    }
    BYTE red = 0, green = 0, blue = 0;
    shot->GetPixelRGB(point.x, shot->GetHeight() - 1 - point.y, red, green, blue);
    return red == colour.Red() && green == colour.Green() && blue == colour.Blue();
}

bool WaitForScreenPixel(const wxPoint& point, const wxColour& colour) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        wxYield();
        if (ScreenPixelIs(point, colour)) {
            return true;
        }
        wxMilliSleep(5);
    }
    return false;
}

TEST_F(CaptureWindow, FramesArePaintedAndASourceWithoutFramesShowsItsError) {
    m_window->SetSize(m_frame->GetClientSize());
    m_frame->Show();
    const wxPoint centre = m_frame->GetScreenPosition() + wxPoint(100, 75);

    EXPECT_TRUE(WaitForScreenPixel(centre, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));

    OpenTestSource();
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_TRUE(m_window->m_waiting);
    Deliver(*SolidFrame(32, 24, 255, 0, 0));
    EXPECT_FALSE(m_window->m_waiting);
    EXPECT_TRUE(WaitForScreenPixel(centre, wxColour(255, 0, 0)));
    EXPECT_EQ(m_window->GetImageWidth(), 32);
    EXPECT_EQ(m_window->GetImageBitCount(), 24);
}

TEST_F(CaptureWindow, WatchdogReopensASilentSourceAfterTheLimit) {
    m_doc.m_captureSettings.m_reconnectAfter = 20;
    m_doc.m_captureSettings.m_motionCheckPeriod = 500;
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

TEST_F(CaptureWindow, WatchdogLeavesAReleasedSourceOfAStoppedCameraClosed) {
    m_doc.m_captureSettings.m_disconnectIfStopped = TRUE;
    OpenTestSource();
    TestSource& source = m_window->Source();
    const int opens = source.m_opens;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    m_now += 1000000;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_EQ(source.m_opens, opens);
    EXPECT_EQ(source.m_closes, 0);
}

TEST_F(CaptureWindow, WatchdogRestoresTheLivePictureOfAStoppedCamera) {
    OpenTestSource();
    TestSource& source = m_window->Source();
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    m_now += 1000000;
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_EQ(source.m_closes, 1);
    EXPECT_FALSE(m_window->IsRunning());
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    EXPECT_TRUE(m_window->IsFrameTimerRunning()); // the live picture keeps coming
}

TEST_F(CaptureWindow, LiveSettingsModeReportsLevelsAndRaisesNothing) {
    LiveSettingsWindow page;
    m_doc.m_captureSettings.m_liveSettingsWnd = page.m_handle.Get();
    m_doc.m_eventSettings.m_timerPictures = TRUE;
    m_doc.m_eventSettings.m_timerPeriod = 500;
    OpenTestSource();
    ASSERT_TRUE(m_window->Start());
    auto dark = SolidFrame(64, 48, 0, 0, 0);
    auto bright = SolidFrame(64, 48, 0, 0, 0);
    bright->SetPixelRGB(5, 5, 200, 200, 200);
    for (int frame = 0; frame < 8; ++frame) {
        m_now += 500;
        Deliver(frame % 2 ? *dark : *bright);
    }
    EXPECT_EQ(page.m_newImages, 8);
    EXPECT_GE(page.m_motionValues, 4);
    EXPECT_EQ(page.m_lastLevel, 1158u); // 197 + 63 × 3 per channel: row mean 200 / 64 = 3
    EXPECT_EQ(m_window->m_newEntries, 0);

    // Without the page the same frames make periodic pictures.
    m_doc.m_captureSettings.m_liveSettingsWnd = nullptr;
    m_now += 500;
    Deliver(*dark);
    EXPECT_EQ(m_window->m_newEntries, 1);
}

TEST_F(CaptureWindow, FrozenPicturesRestartTheSource) {
    m_doc.m_captureSettings.m_reconnectAfter = 2;
    m_doc.m_captureSettings.m_motionCheckPeriod = 500;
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
    auto* second = new TestCaptureWnd(m_frame);
    second->SetConfig(&secondDoc.m_captureSettings);

    EXPECT_FALSE(m_window->SetSource("/dev/video9", 2));
    EXPECT_FALSE(second->SetSource("/dev/video9", 2));
    EXPECT_EQ(second->GetSource(), m_window->GetSource());
    EXPECT_TRUE(second->GetSource()->HasOtherClients());

    // The first camera goes; the device stays with the second.
    m_window->Destroy();
    m_window = nullptr;
    EXPECT_FALSE(second->GetSource()->HasOtherClients());
    EXPECT_FALSE(second->SetSource("/dev/video8", 2));
    second->Destroy();
}

TEST_F(CaptureWindow, SourceFactoryKeepsAnUnsharedSourceOfTheSameType) {
    OpenTestSource();
    CImageSource* first = m_window->GetSource();
    OpenTestSource();
    EXPECT_EQ(m_window->GetSource(), first);
    EXPECT_EQ(m_doc.m_captureSettings.m_sourceType, kTestSourceType);
    EXPECT_EQ(m_doc.m_captureSettings.m_deviceName, "test device");
    EXPECT_FALSE(m_window->SetSource("", 4));
    EXPECT_EQ(m_window->GetSource(), first);
}

TEST_F(CaptureWindow, TemporaryNamesCountWithinASecond) {
    m_doc.m_captureSettings.m_useSubFolder = TRUE;
    m_doc.m_captureSettings.m_subFolderTemplate = "tmp/deeper/";
    const std::string folder = m_doc.m_captureSettings.m_imageDir + "tmp/deeper/";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(m_window->MakeFileName(), folder + "tm_24-12-14_02-03-06.bmp");
    EXPECT_EQ(m_window->MakeFileName(), folder + "tm_24-12-14_02-03-06.1.bmp");
    EXPECT_EQ(m_window->MakeFileName(), folder + "tm_24-12-14_02-03-06.2.bmp");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).WriteDword("UseDotZeroName", 1);
    auto* dotZero = new TestCaptureWnd(m_frame);
    dotZero->SetConfig(&m_doc.m_captureSettings);
    EXPECT_EQ(dotZero->MakeFileName(), folder + "tm_24-12-14_02-03-06.0.bmp");
    EXPECT_EQ(dotZero->MakeFileName(), folder + "tm_24-12-14_02-03-06.1.bmp");

    m_doc.m_captureSettings.m_imageDir.clear();
    EXPECT_EQ(m_window->MakeFileName(), "");
    dotZero->Destroy();
    m_window->SetConfig(&m_doc.m_captureSettings);
}

TEST_F(CaptureWindow, NewPictureBorrowsTheCurrentFrame) {
    m_doc.ScanImageFolder("", nullptr);
    EXPECT_EQ(m_window->NewImageEntry(EVT_TIMER, 0), nullptr);
    OpenTestSource();
    m_window->OnTimer(CCaptureWnd::kFrameTimerId);
    Deliver(*SolidFrame(8, 8, 1, 2, 3));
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
    m_window->SetDisplayMode(kDisplayChanges);
    EXPECT_EQ(m_window->GetShownImage(), nullptr); // no check has drawn it yet
    m_window->DetectMotion();
    ASSERT_NE(m_window->GetShownImage(), nullptr);
    EXPECT_EQ(m_window->GetShownImage()->GetWidth(), 8);
    EXPECT_EQ(m_window->SetDisplayMode(kDisplayImage), kDisplayChanges);
    m_window->ReleaseSource();
    EXPECT_EQ(m_window->GetShownImage(), nullptr);
}

} // namespace
