/*
 * Checks the capture sources against a fake V4L2 layer and the built-in test pattern device. The
 * fixture resets the test pattern, puts it on a stepped clock so a frame is drawn only when a test
 * calls StepClock, and points m_client at the test pattern at 160 × 120 without setting a rate.
 * Each test opens a CDirectShowSource or CVfwSource over that client. It then checks error texts,
 * device lists, frame times and dialogs, and what the fake recorded: opens, mapped buffers and
 * stream-on requests. The hand-over tests drive a CV4l2Device directly, scripting frames into a
 * CSampleGrabberCB. Frame times are in 100 ns units, an interval in seconds times 10,000,000.
 */
#include "imaging/answering_capture_dialogs.h"
#include "imaging/direct_show_source.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "imaging/sample_grabber_cb.h"
#include "imaging/vfw_source.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/capture/v4l2_device.h"
#include "platform/dispatch_queue.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/tick_clock.h"
#include "support/fake_v4l2_io.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace {

using qm::test::AnsweringDialogs;
using qm::test::FakeV4l2Io;
using qm::test::SourceClient;

class DeviceSources : public ::testing::Test {
protected:
    // Every test starts from the test pattern's reset settings. The client names the test pattern
    // unless the test points it at a fake node.
    void SetUp() override {
        CTestPatternDevice::ResetSettings();
        CTestPatternDevice::UseSteppedClock(true);
        m_client.m_settings.m_deviceName = "Test Pattern";
        m_client.m_settings.m_setFrameRate = FALSE;
        m_client.m_settings.m_width = 160;
        m_client.m_settings.m_height = 120;
    }
    // The stepped clock is set through a static call, so it is switched back here and does not
    // carry over into later tests.
    void TearDown() override { CTestPatternDevice::UseSteppedClock(false); }

    // Opens a fresh test pattern device to read the interval the source left on it. For example,
    // an interval of 2/25 s gives 2 × 10,000,000 / 25 = 800000. The product is taken in 64 bits
    // because numerator × 10^7 passes 32 bits for any numerator above 429.
    std::uint32_t TestPatternFrameTime() {
        CTestPatternDevice device;
        std::uint32_t numerator = 0, denominator = 0;
        device.GetFrameInterval(numerator, denominator);
        return static_cast<std::uint32_t>(std::uint64_t{numerator} * 10000000 / denominator);
    }

    qm::DispatchQueue m_queue;
    FakeV4l2Io m_io;
    // Settings and frame counters the sources read and write. Tests check its settings after Open
    // to see what a source wrote back.
    SourceClient m_client;
    // Only the drop test uses this, so the client's file-ready callback can reach the source and
    // the source can be destroyed while another one waits.
    std::unique_ptr<CVfwSource> m_source;
};

// Every stream-on on the node fails with EIO. Open still reports success with an error text, and
// the fake sees five stream-on requests.
TEST_F(DeviceSources, ADeviceThatNeverStartsIsTriedFiveTimesThenLeftToTheWatchdog) {
    FakeV4l2Io::Node node;
    node.streamonError = EIO;
    m_io.AddNode("/dev/video0", node);
    m_client.m_settings.m_deviceName = "Fake Camera";
    CDirectShowSource source(&m_client);
    EXPECT_TRUE(source.Open());
    EXPECT_EQ(source.GetErrorText(), "Could not start capture device");
    EXPECT_EQ(m_io.StreamOnRequests(), 5);
    EXPECT_EQ(source.GetCapturePin(), 4);
    // After Close the capture pin reads 0, and the fake has no buffer mapped and no node open.
    source.Close();
    EXPECT_EQ(source.GetCapturePin(), 0);
    EXPECT_EQ(m_io.MappedCount(), 0);
    EXPECT_EQ(m_io.OpenCount(), 0);
}

TEST_F(DeviceSources, NamedDevicesAreSortedByNameThenBusAndNumberedIgnoringCase) {
    FakeV4l2Io::Node zulu;
    zulu.card = "Zulu";
    m_io.AddNode("/dev/video0", zulu);
    FakeV4l2Io::Node second;
    second.card = "cam";
    second.busInfo = "usb-2";
    m_io.AddNode("/dev/video1", second);
    FakeV4l2Io::Node first;
    first.card = " cam ";
    first.busInfo = "usb-1";
    m_io.AddNode("/dev/video2", first);
    std::vector<std::string> names;
    std::vector<CCaptureDeviceInfo> devices;
    ASSERT_TRUE(CDirectShowSource::EnumDevices(names, &devices));
    // Each node name loses its surrounding spaces, so the two "cam" nodes tie. The one on usb-1
    // (/dev/video2) comes first and the usb-2 one gets "#1". "Zulu" precedes "cam" here, as 'Z'
    // does 'c' in byte order.
    EXPECT_EQ(names, (std::vector<std::string>{"Test Pattern", "Zulu", "cam", "cam #1"}));
    EXPECT_EQ(devices[2].path, "/dev/video2");

    // The numbered drivers keep node order; equal names differ only in case.
    FakeV4l2Io::Node upper;
    upper.card = "CAM";
    m_io.AddNode("/dev/video3", upper);
    // The numbered driver gets the same list. "CAM" on /dev/video3 counts as a third "cam" and
    // becomes "CAM #2" with its own capitals.
    ASSERT_TRUE(CVfwSource::EnumDevices(names));
    EXPECT_EQ(names, (std::vector<std::string>{"Test Pattern", "Zulu", "cam", "cam #1", "CAM #2"}));
    m_client.m_settings.m_deviceName = "CAM #2";
    CVfwSource source(&m_client);
    ASSERT_TRUE(source.Open()) << source.GetErrorText();
    // The driver index is the position of "CAM #2" in the list above.
    EXPECT_EQ(source.GetDriverIndex(), 4);
}

TEST_F(DeviceSources, InputIdMinusOneTakesTheFirstCompositeInputUnlessCrossbarsAreDisallowed) {
    // -1 asks the source to choose the input.
    m_client.m_settings.m_input = -1;
    {
        CDirectShowSource source(&m_client);
        ASSERT_TRUE(source.Open());
        // Open writes the chosen input, the composite one with id 1, back into the settings.
        EXPECT_EQ(m_client.m_settings.m_input, 1);
        std::vector<std::string> names;
        std::vector<int> ids;
        source.GetInputs(names, ids);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"Video Tuner", "Video Composite", "Video SVideo"}));
        EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
    }
    // With crossbars disallowed in the profile, the source lists no inputs, leaves the stored
    // input 2 alone and refuses any SetInput.
    CRegistry(HKEY_CURRENT_USER).WriteBool("Disallow Crossbar", TRUE, qm::GetProfileKey());
    m_client.m_settings.m_input = 2;
    CDirectShowSource source(&m_client);
    ASSERT_TRUE(source.Open());
    std::vector<std::string> names;
    std::vector<int> ids;
    source.GetInputs(names, ids);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(m_client.m_settings.m_input, 2);
    EXPECT_FALSE(source.SetInput(1));
}

TEST_F(DeviceSources, FrameTimeComesFromTheRateOrTheSharedInterval) {
    m_client.m_settings.m_framesPerSecond = 12.5f;
    {
        CDirectShowSource source(&m_client);
        ASSERT_TRUE(source.Open());
        // 12.5 frames a second is 1/12.5 s = 800000 units, and the device and the source agree on
        // it.
        EXPECT_EQ(TestPatternFrameTime(), 800000u);
        EXPECT_EQ(source.GetFrameDuration(), 800000);
    }
    // Two cameras at 500 and 1000 ms: a shared interval of 250 ms, two frames per turn.
    SourceClient other(1000);
    other.m_settings = m_client.m_settings;
    m_client.m_frameInterval = 500;
    m_client.m_settings.m_setFrameRate = TRUE;
    CDirectShowSource source(&other);
    source.AddClient(&m_client);
    // 1,250,000 units is 125 ms.
    EXPECT_EQ(TestPatternFrameTime(), 1250000u);
    // The source was built for other, so other leaves before the source is destroyed.
    source.RemoveClient(&other);
}

TEST_F(DeviceSources, DialogsAreControlsFormatAndTunerAndTheFormatDialogKeepsAnUnknownRate) {
    FakeV4l2Io::Node node;
    // The node gives no frame rate, and it has two inputs.
    node.reportsRate = false;
    node.inputs = {"Composite", "S-Video"};
    m_io.AddNode("/dev/video0", node);
    m_client.m_settings.m_deviceName = "Fake Camera";
    m_client.m_settings.m_framesPerSecond = 7;
    AnsweringDialogs dialogs;
    // The format dialog will answer 64 × 48 at rate 0.
    dialogs.m_format = {64, 48, 0};
    CDirectShowSource source(&m_client);
    ASSERT_TRUE(source.Open());
    std::vector<std::string> names;
    std::vector<int> ids;
    source.GetSettingsDialogs(names, ids);
    EXPECT_EQ(names, (std::vector<std::string>{"Video Capture Filter...", "Video Capture Pin..."}));
    // Only the filter (3) and pin (4) dialogs are offered. Id 5 is not one of them and is refused.
    EXPECT_EQ(ids, (std::vector<int>{3, 4}));
    EXPECT_FALSE(source.ShowSettingsDialog(5));
    EXPECT_TRUE(source.ShowSettingsDialog(4));
    EXPECT_EQ(dialogs.m_formatDialogs, 1);
    // The dialog's rate 0 leaves the stored 7, while its width of 64 replaces 160.
    EXPECT_EQ(m_client.m_settings.m_framesPerSecond, 7);
    EXPECT_EQ(m_client.m_settings.m_width, 64);

    // On the test pattern's tuner input the tuner dialog is offered too.
    m_client.m_settings.m_deviceName = "Test Pattern";
    m_client.m_settings.m_input = 0;
    CDirectShowSource tuner(&m_client);
    ASSERT_TRUE(tuner.Open());
    names.clear();
    ids.clear();
    tuner.GetSettingsDialogs(names, ids);
    // Input 0 of the test pattern adds the tuner dialog, id 6.
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(names.back(), "TV Tuner...");
}

TEST_F(DeviceSources, NumberedDriverStreamsAtTheMotionCheckPeriodAndTakesTheSizeItGets) {
    FakeV4l2Io::Node node;
    m_io.AddNode("/dev/video0", node);
    m_client.m_settings.m_deviceName = "Fake Camera";
    // The period is in milliseconds. With no rate set, the device streams at it.
    m_client.m_settings.m_motionCheckPeriod = 500;
    m_client.m_settings.m_resetFormat = TRUE;
    m_client.m_settings.m_width = 300;
    m_client.m_settings.m_height = 200;
    CVfwSource source(&m_client);
    ASSERT_TRUE(source.Open());
    // A second handle on the same node reads the interval the source left behind.
    CV4l2Device probe("/dev/video0", GetV4l2Io());
    ASSERT_TRUE(probe.Open());
    std::uint32_t numerator = 0, denominator = 0;
    ASSERT_TRUE(probe.GetFrameInterval(numerator, denominator));
    // The interval in microseconds must be 500 × 1000, so 500 ms.
    EXPECT_EQ(std::uint64_t{numerator} * 1000000 / denominator, 500u * 1000);
    // The 300 × 200 request is not met. The settings take the 64 × 48 that the fake delivers.
    EXPECT_EQ(m_client.m_settings.m_width, 64);
    EXPECT_EQ(m_client.m_settings.m_height, 48);
    EXPECT_EQ(source.GetSourceInfo(), "6.1.1");
}

TEST_F(DeviceSources, ANodeFoundBusyWhenItStartsIsReportedAsADriverInUse) {
    FakeV4l2Io::Node node;
    // Requesting buffers fails with EBUSY, which the source reports as the driver being in use.
    node.reqbufsError = EBUSY;
    m_io.AddNode("/dev/video0", node);
    m_client.m_settings.m_deviceName = "Fake Camera";
    CVfwSource source(&m_client);
    EXPECT_FALSE(source.Open());
    EXPECT_EQ(source.GetDriverIndex(), -1);
    // rfind from position 0 matches only at the start, so this checks the text's prefix and leaves
    // the rest free.
    EXPECT_EQ(source.GetErrorText().rfind("Could not open the selected Capture Driver: Fake "
                                          "Camera\n",
                                          0),
              0u);
    // The failed open leaves no node open.
    EXPECT_EQ(m_io.OpenCount(), 0);

    CDirectShowSource named(&m_client);
    EXPECT_FALSE(named.Open());
    EXPECT_EQ(named.GetErrorText(), "Could not connect capture pin #0 to grabber.\r\nIs the "
                                    "capture device being used by another application?");
    EXPECT_EQ(m_io.OpenCount(), 0);
}

TEST_F(DeviceSources, NumberedDriverDropsFramesNobodyWaitsForAndReportsABusyDevice) {
    // The lambda reads m_source when called, so m_source must be set before the first frame
    // reaches the client.
    m_client.m_onFileReady = [&] { m_source->OnFileReady(); };
    m_source = std::make_unique<CVfwSource>(&m_client);
    ASSERT_TRUE(m_source->Open());
    // A frame drawn while the client is not waiting is dropped: none arrives even after the queue
    // runs.
    CTestPatternDevice::StepClock();
    m_queue.RunPending();
    EXPECT_EQ(m_client.m_newFrames, 0);
    m_client.m_waiting = TRUE;
    CTestPatternDevice::StepClock();
    m_queue.RunPending();
    // A waiting client gets exactly one frame, and the hand-over clears its waiting flag.
    EXPECT_EQ(m_client.m_newFrames, 1);
    EXPECT_FALSE(m_client.m_waiting);

    SourceClient second;
    second.m_settings = m_client.m_settings;
    CVfwSource busy(&second);
    // The test pattern device is still held by m_source, so a second source on it fails with this
    // explanation and no driver index.
    EXPECT_FALSE(busy.Open());
    EXPECT_EQ(busy.GetErrorText(),
              "Could not open the selected Capture Driver: Test Pattern\nThe device is in use by "
              "another camera of this program, and a device serves one camera at a time. Close "
              "that camera, or choose another device for this one.");
    EXPECT_EQ(busy.GetDriverIndex(), -1);
    m_source.reset();
    // Once the holder is destroyed, the same object opens and its old error text is cleared.
    EXPECT_TRUE(busy.Open()) << "the device is free once the other camera let it go";
    EXPECT_EQ(busy.GetErrorText(), "");
}

} // namespace

// A frame the grabber would drop (one is pending, or the device settles after a switch) is not
// converted first: a damaged one, which the conversion would report, passes unnoticed.
TEST(DeviceFrameHandOver, FramesTheGrabberDropsAreNotConverted) {
    // An hour in tick units, so the settling period outlasts the test.
    constexpr std::uint64_t kHour = 3600000;
    const struct {
        const char* name;
        bool pendingFirst;
        bool settling;
        bool reported;
    } cases[] = {{"taken", false, false, true},
                 {"pending before", true, false, false},
                 {"settling", false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeV4l2Io io;
        io.AddNode("/dev/video0", FakeV4l2Io::Node{});
        CV4l2Device device("/dev/video0", io);
        ASSERT_TRUE(device.Open());
        CSampleGrabberCB grabber;
        if (c.settling) {
            grabber.SettleUntil(qm::TickCount() + kHour);
        }
        if (c.pendingFirst) {
            // A whole 64 × 48 frame at two bytes a pixel, which the grabber keeps as pending.
            io.Script("/dev/video0", {qm::test::FakeV4l2Event::Kind::Frame,
                                      std::vector<std::uint8_t>(64 * 48 * 2, 0x80)});
        }
        // Half a frame: the conversion refuses it.
        io.Script("/dev/video0",
                  {qm::test::FakeV4l2Event::Kind::Frame, std::vector<std::uint8_t>(64 * 48, 0x80)});
        ASSERT_TRUE(device.StartStreaming(&grabber));
        // Waits up to about five seconds, 5000 × 1 ms, for the fake to hand over every scripted
        // frame.
        for (int wait = 0; wait < 5000 && io.ScriptLeft("/dev/video0") > 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        device.StopStreaming(); // returns once the last frame went through
        EXPECT_EQ(io.ScriptLeft("/dev/video0"), 0u);
        // Only the "taken" case converts the half frame and so reports it.
        EXPECT_EQ(grabber.TakeUnconvertible(), c.reported);
        std::vector<BYTE> frame;
        BITMAPINFOHEADER header{};
        // A frame is there only in the "pending before" case: the whole one scripted first, not
        // the half one that followed.
        EXPECT_EQ(grabber.TakeFrame(frame, header), c.pendingFirst);
    }
}

// A grabber that keeps raw frames gets a whole frame of a format that converts by rows as the
// device sent it, with its format; a short one is still reported, and nothing is handed on.
TEST(DeviceFrameHandOver, RawFramesAreKeptWholeAndShortOnesReported) {
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "short");
        FakeV4l2Io io;
        io.AddNode("/dev/video0", FakeV4l2Io::Node{});
        CV4l2Device device("/dev/video0", io);
        ASSERT_TRUE(device.Open());
        CSampleGrabberCB grabber;
        grabber.AcceptRawFrames(true);
        // A whole frame is 64 × 48 × 2 bytes of YUYV, and a short one is half of that.
        std::vector<std::uint8_t> sent(whole ? 64 * 48 * 2 : 64 * 48);
        for (std::size_t i = 0; i < sent.size(); ++i) {
            // Multiplying by 7 makes neighbouring bytes differ, so a shifted or reordered copy
            // fails the comparison at 320.
            sent[i] = static_cast<std::uint8_t>(i * 7);
        }
        io.Script("/dev/video0", {qm::test::FakeV4l2Event::Kind::Frame, sent});
        ASSERT_TRUE(device.StartStreaming(&grabber));
        for (int wait = 0; wait < 5000 && io.ScriptLeft("/dev/video0") > 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        device.StopStreaming();
        EXPECT_EQ(grabber.TakeUnconvertible(), !whole);
        std::vector<BYTE> frame;
        BITMAPINFOHEADER header{};
        std::optional<CCaptureFormat> rawFormat;
        // Only a whole frame is handed on, together with the format it came in.
        ASSERT_EQ(grabber.TakeFrame(frame, header, &rawFormat), whole);
        if (whole) {
            ASSERT_TRUE(rawFormat);
            EXPECT_EQ(rawFormat->pixelFormat, kPixelFormatYuyv);
            EXPECT_EQ(rawFormat->width, 64);
            EXPECT_EQ(rawFormat->height, 48);
            EXPECT_EQ(frame, std::vector<BYTE>(sent.begin(), sent.end()));
        }
    }
}

// "FramesPerSecond" holds whatever a camera file held: the device is asked for the interval the
// rate gives, or the longest it can be told for a rate too slow to tell, and never for one
// that overflowed on the way; a rate that gives no interval leaves the device's own.
TEST_F(DeviceSources, AnyFrameRateBecomesAnIntervalTheDeviceCanBeTold) {
    constexpr std::int64_t kDevicesOwn = 333333; // the fake's 1/30 s
    // The largest 32-bit unsigned value, the longest interval the device can be told.
    constexpr std::int64_t kLongest = 4294967295;
    const struct {
        float rate;
        std::int64_t frameTime;
    } cases[] = {{12.5f, 800000},      {1e-30f, kLongest},
                 {0.001f, kLongest},   {1e30f, kDevicesOwn},
                 {-5.0f, kDevicesOwn}, {std::numeric_limits<float>::quiet_NaN(), kDevicesOwn}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        FakeV4l2Io::Node node;
        node.card = "Camera " + std::to_string(number);
        // Each case adds a new node and names it, so every case opens a device still at the fake's
        // own interval.
        m_io.AddNode("/dev/video" + std::to_string(number++), node);
        m_client.m_settings.m_deviceName = node.card;
        m_client.m_settings.m_framesPerSecond = c.rate;
        CDirectShowSource source(&m_client);
        ASSERT_TRUE(source.Open()) << source.GetErrorText();
        EXPECT_EQ(source.GetFrameDuration(), c.frameTime);
    }
}

// The frame rate of a numbered driver's format dialog is the camera's "FramesPerSecond": the
// device streams at it, also when opened again; 0 gives the motion-check period back.
TEST_F(DeviceSources, NumberedDriverStreamsAtTheRateOfItsFormatDialog) {
    m_io.AddNode("/dev/video0", FakeV4l2Io::Node{});
    m_client.m_settings.m_deviceName = "Fake Camera";
    m_client.m_settings.m_motionCheckPeriod = 500;
    // Reads the node's current interval through a second handle. A zero denominator yields 0
    // rather than dividing by it.
    const auto deviceFrameTime = [] {
        CV4l2Device probe("/dev/video0", GetV4l2Io());
        std::uint32_t numerator = 0, denominator = 0;
        EXPECT_TRUE(probe.Open() && probe.GetFrameInterval(numerator, denominator));
        return denominator ? std::uint64_t{numerator} * 10000000 / denominator : 0;
    };
    const struct {
        float rate;
        double shown; // what the dialog found
        std::uint64_t frameTime;
    } steps[] = {{12.5f, 0, 800000}, {0, 12.5, 5000000}};
    AnsweringDialogs dialogs;
    // 500 ms is 5,000,000 units.
    std::uint64_t kept = 5000000; // the motion-check period's
    for (const auto& step : steps) {
        SCOPED_TRACE(step.rate);
        CVfwSource source(&m_client); // opened anew, it streams at the rate the camera keeps
        ASSERT_TRUE(source.Open());
        EXPECT_EQ(deviceFrameTime(), kept);
        dialogs.m_format = {64, 48, step.rate};
        EXPECT_TRUE(source.ShowSettingsDialog(0));
        EXPECT_EQ(dialogs.m_shownRate, step.shown);
        EXPECT_EQ(m_client.m_settings.m_framesPerSecond, step.rate);
        // 12.5 frames a second gives 800000. Rate 0 returns to the 500 ms period, 5000000.
        EXPECT_EQ(deviceFrameTime(), step.frameTime);
        // The next step's fresh source must start at the rate this step left.
        kept = step.frameTime;
    }
}
