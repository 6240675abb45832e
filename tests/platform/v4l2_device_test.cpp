/*
 * Drives CV4l2Device over FakeV4l2Io, which answers scripted frames and events for named nodes and
 * counts open handles and mapped buffers. Before each test the fixture adds one node at kNode.
 * Tests script YUYV frames, told apart by their first luma byte, then start streaming into
 * CollectingSink and wait on its condition variable for frames, errors or unconvertible drops.
 * After Close or destruction both counts must be zero. Further cases cover busy and vanished
 * devices, bad buffer answers, absurd sizes and the device list.
 */
#include "platform/capture/capture_device_list.h"
#include "platform/capture/v4l2_device.h"
#include "platform/string_table.h"
#include "support/fake_v4l2_io.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using qm::test::FakeV4l2Event;
using qm::test::FakeV4l2Io;

constexpr const char* kNode = "/dev/video0";
// 64 wide by 48 high at 2 bytes per YUYV pixel: 6144 bytes.
constexpr std::size_t kFrameBytes = 64 * 2 * 48;

// Collects what the streaming thread hands over.
class CollectingSink : public CCaptureSink {
public:
    // Runs on the streaming thread, so every member is touched only under m_mutex, and each change
    // wakes WaitFor.
    void OnCaptureFrame(const BITMAPINFOHEADER& header, const BYTE* bits,
                        std::size_t length) override {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(bits[0]);
        m_width = header.biWidth;
        m_length = length;
        m_changed.notify_all();
    }
    void OnCaptureError(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_errors.push_back(text);
        m_changed.notify_all();
    }
    void OnUnconvertibleFrame() override {
        std::lock_guard lock(m_mutex);
        ++m_unconvertible;
        m_changed.notify_all();
    }

    // Waits until the condition holds; false when it did not within a generous limit.
    template <typename Condition> bool WaitFor(Condition condition) {
        std::unique_lock lock(m_mutex);
        // The predicate is rechecked under the lock on each wakeup, so conditions may read members
        // directly; the result is false once 10 seconds pass.
        return m_changed.wait_for(lock, 10s, [&] { return condition(*this); });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<BYTE> m_frames; // the first byte of each, which names it
    std::vector<std::string> m_errors;
    int m_unconvertible = 0;
    long m_width = 0;
    std::size_t m_length = 0;
};

// A YUYV frame whose first pixel has the luma given (all of it grey).
FakeV4l2Event Frame(BYTE luma) {
    FakeV4l2Event event;
    event.bytes.resize(kFrameBytes);
    for (std::size_t i = 0; i < kFrameBytes; i += 2) {
        event.bytes[i] = luma;
        // 128 in every chroma byte carries no colour, so the converted frame is grey.
        event.bytes[i + 1] = 128;
    }
    return event;
}

class V4l2Device : public ::testing::Test {
protected:
    // Each test starts from this default node; tests may add more nodes.
    void SetUp() override { m_io.AddNode(kNode, FakeV4l2Io::Node()); }

    FakeV4l2Io m_io;
    CollectingSink m_sink;
};

TEST_F(V4l2Device, StreamsConvertedFramesAndGivesEverythingBackAtClose) {
    {
        CV4l2Device device(kNode, GetV4l2Io());
        ASSERT_TRUE(device.Open());
        CCaptureFormat format;
        ASSERT_TRUE(device.ChooseFormat(64, 48, format));
        EXPECT_EQ(format.width, 64);
        std::uint32_t numerator = 500, denominator = 1000;
        EXPECT_TRUE(device.SetFrameInterval(numerator, denominator));
        // Frames are scripted before streaming starts and are delivered in script order.
        m_io.Script(kNode, Frame(235));
        m_io.Script(kNode, Frame(16));
        ASSERT_TRUE(device.StartStreaming(&m_sink));
        ASSERT_TRUE(m_sink.WaitFor([](auto& sink) { return sink.m_frames.size() == 2; }));
        EXPECT_EQ(m_sink.m_width, 64);
        // The sink receives 24-bit pixels: 64 × 3 × 48 = 9216 bytes from 6144 bytes of YUYV.
        EXPECT_EQ(m_sink.m_length, 64u * 3 * 48);
        // Luma 235 is studio-range white and converts near 255; luma 16 is black and converts near
        // 0.
        EXPECT_GT(m_sink.m_frames[0], 250); // studio white
        EXPECT_LT(m_sink.m_frames[1], 5);   // studio black
        EXPECT_GT(m_io.MappedCount(), 0);
        // The format cannot change while buffers exist; the device says so.
        EXPECT_FALSE(device.SetFormat(format));
    }
    // Leaving the block destroys the device, which must unmap every buffer and close the node.
    EXPECT_EQ(m_io.MappedCount(), 0);
    EXPECT_EQ(m_io.OpenCount(), 0);
    EXPECT_TRUE(m_sink.m_errors.empty());
}

TEST_F(V4l2Device, ABusyDeviceRefusesToStream) {
    FakeV4l2Io::Node node;
    // EBUSY on the buffer request makes StartStreaming fail and IsBusy report it.
    node.reqbufsError = EBUSY;
    m_io.AddNode(kNode, node);
    CV4l2Device device(kNode, GetV4l2Io());
    ASSERT_TRUE(device.Open());
    EXPECT_FALSE(device.StartStreaming(&m_sink));
    EXPECT_TRUE(device.IsBusy());
    EXPECT_FALSE(device.GetErrorText().empty());
    device.Close();
    EXPECT_EQ(m_io.OpenCount(), 0);
}

TEST_F(V4l2Device, AVanishedDeviceEndsTheStreamWithAnErrorText) {
    CV4l2Device device(kNode, GetV4l2Io());
    ASSERT_TRUE(device.Open());
    m_io.Script(kNode, Frame(100));
    FakeV4l2Event gone;
    gone.kind = FakeV4l2Event::Kind::DeviceGone;
    m_io.Script(kNode, gone);
    // This frame comes after DeviceGone, so it must never arrive: only the first frame and one
    // error do.
    m_io.Script(kNode, Frame(100));
    ASSERT_TRUE(device.StartStreaming(&m_sink));
    ASSERT_TRUE(m_sink.WaitFor([](auto& sink) { return !sink.m_errors.empty(); }));
    EXPECT_EQ(m_sink.m_frames.size(), 1u);
    // The error is the string table's text for id 62105.
    EXPECT_EQ(m_sink.m_errors.front(), qm::LoadString(62105));
    device.Close();
    EXPECT_EQ(m_io.MappedCount(), 0);
    EXPECT_EQ(m_io.OpenCount(), 0);
}

// Each hostile answer drops its frame without reading past a buffer; the good frame after it
// still arrives.
struct HostileCase {
    const char* what;
    long bytesUsed;
    long index;
    // Whether the drop is reported through OnUnconvertibleFrame rather than passing silently.
    bool unconvertible;
};

// Google Test uses this overload to name each parameter in test names and failure output.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.what;
}

class V4l2HostileAnswers : public V4l2Device, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(V4l2HostileAnswers, DropTheFrameAndKeepStreaming) {
    const HostileCase& c = GetParam();
    CV4l2Device device(kNode, GetV4l2Io());
    ASSERT_TRUE(device.Open());
    FakeV4l2Event hostile = Frame(200);
    hostile.bytesUsed = c.bytesUsed;
    hostile.index = c.index;
    m_io.Script(kNode, hostile);
    m_io.Script(kNode, Frame(16));
    ASSERT_TRUE(device.StartStreaming(&m_sink));
    // The hostile frame is scripted first, so a single delivered frame with a dark first byte
    // shows the hostile frame was dropped and the luma-16 frame still arrived.
    ASSERT_TRUE(m_sink.WaitFor([](auto& sink) { return !sink.m_frames.empty(); })) << c.what;
    EXPECT_EQ(m_sink.m_frames.size(), 1u) << c.what;
    EXPECT_LT(m_sink.m_frames.front(), 5) << c.what;
    EXPECT_EQ(m_sink.m_unconvertible, c.unconvertible ? 1 : 0) << c.what;
    EXPECT_TRUE(m_sink.m_errors.empty()) << c.what;
    device.Close();
    EXPECT_EQ(m_io.MappedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    V4l2Device, V4l2HostileAnswers,
    ::testing::Values(HostileCase{"index out of range", -1, 17, false},
                      HostileCase{"bytes beyond the buffer", 1 << 20, -1, false},
                      HostileCase{"bytes short of the format", 100, -1, true}));

TEST_F(V4l2Device, AbsurdSizesAndBufferAnswersAreRefused) {
    FakeV4l2Io::Node huge;
    // A width of 100000 is refused when the format is read back, and streaming then cannot start.
    huge.width = 100000;
    m_io.AddNode("/dev/video1", huge);
    CV4l2Device hugeDevice("/dev/video1", GetV4l2Io());
    ASSERT_TRUE(hugeDevice.Open());
    CCaptureFormat format;
    EXPECT_FALSE(hugeDevice.GetFormat(format));
    EXPECT_FALSE(hugeDevice.StartStreaming(&m_sink));

    FakeV4l2Io::Node oneBuffer;
    // A single buffer is refused as well, and nothing is left mapped.
    oneBuffer.bufferCount = 1;
    m_io.AddNode("/dev/video2", oneBuffer);
    CV4l2Device oneBufferDevice("/dev/video2", GetV4l2Io());
    ASSERT_TRUE(oneBufferDevice.Open());
    EXPECT_FALSE(oneBufferDevice.StartStreaming(&m_sink));
    EXPECT_EQ(m_io.MappedCount(), 0);
}

TEST_F(V4l2Device, ListsTheTestPatternThenTheCaptureNodes) {
    FakeV4l2Io::Node output;
    // A node that cannot capture is left out of the list.
    output.capture = false;
    m_io.AddNode("/dev/video1", output);
    FakeV4l2Io::Node second;
    second.card = "Second Camera";
    m_io.AddNode("/dev/video2", second);
    // The built-in Test Pattern comes first, then the capture nodes, here /dev/video0 before
    // /dev/video2.
    const std::vector<CCaptureDeviceInfo> devices = ListCaptureDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Test Pattern");
    EXPECT_EQ(devices[1].name, "Fake Camera");
    EXPECT_EQ(devices[1].path, kNode);
    EXPECT_EQ(devices[1].version, "6.1.1");
    EXPECT_EQ(devices[2].name, "Second Camera");
    // Listing may open nodes, but it must close each one again.
    EXPECT_EQ(m_io.OpenCount(), 0);
}

} // namespace
