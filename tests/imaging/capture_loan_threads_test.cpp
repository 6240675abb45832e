// A device's raw frame is lent to the GUI thread in the device's own buffer: the buffer is not
// filled again until the frame is given back, and a stop or close waits for the frame in use
// (and copies one still pending) before the buffers are given up.

#include "imaging/sample_grabber_cb.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/capture/v4l2_device.h"
#include "support/fake_v4l2_io.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qm::test::FakeV4l2Event;
using qm::test::FakeV4l2Io;

constexpr const char* kNode = "/dev/video0";
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The grabber as a device source has it (declared before the device, which recalls its loans as
// it closes), telling when a stop recalls its loans: the stream's
// thread has then left, and the stop goes on to wait for the loans handed on.
class RecallingGrabber : public CSampleGrabberCB {
public:
    RecallingGrabber() { AcceptRawFrames(true); }
    void RecallLoans() override {
        CSampleGrabberCB::RecallLoans();
        std::lock_guard lock(m_mutex);
        m_recalled = true;
        m_changed.notify_all();
    }
    bool WaitForRecall() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return m_recalled; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_recalled = false;
};

// Waits, within a generous bound, until the grabber holds a frame (none taken) or hands one
// over into loan.
bool WaitForPending(CSampleGrabberCB& grabber) {
    for (int wait = 0; wait < 10000 && grabber.WantsFrame(); ++wait) {
        std::this_thread::sleep_for(1ms);
    }
    return !grabber.WantsFrame();
}

bool TakeLent(CSampleGrabberCB& grabber, CCaptureLoan& loan) {
    if (!WaitForPending(grabber)) {
        return false;
    }
    std::vector<BYTE> unused;
    BITMAPINFOHEADER header{};
    std::optional<CCaptureFormat> format;
    return grabber.TakeFrame(unused, header, &format, &loan) && loan.IsLent() && format;
}

std::vector<BYTE> Bytes(const CCaptureLoan& loan) {
    return {loan.GetBytes(), loan.GetBytes() + loan.GetLength()};
}

FakeV4l2Event Frame(BYTE first) {
    FakeV4l2Event event;
    event.bytes.resize(static_cast<std::size_t>(kWidth * kHeight * 2));
    for (std::size_t i = 0; i < event.bytes.size(); ++i) {
        event.bytes[i] = static_cast<BYTE>(first + i * 3);
    }
    return event;
}

class CaptureLoan : public ::testing::Test {
protected:
    void SetUp() override {
        m_io.AddNode(kNode, FakeV4l2Io::Node());
        CTestPatternDevice::ResetSettings();
        CTestPatternDevice::UseSteppedClock(true);
    }
    void TearDown() override { CTestPatternDevice::UseSteppedClock(false); }

    // Until the stream has handled every scripted frame (not only dequeued the last one).
    void WaitUntilStreamIdle() {
        for (int wait = 0; wait < 10000 && m_io.ScriptLeft(kNode) > 0; ++wait) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(m_io.ScriptLeft(kNode), 0u);
        const std::uint64_t before = m_io.IdlePolls(kNode);
        for (int wait = 0; wait < 10000 && m_io.IdlePolls(kNode) == before; ++wait) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GT(m_io.IdlePolls(kNode), before);
    }

    FakeV4l2Io m_io;
};

// Frames that come while one is lent go through the driver's other buffers; the lent one keeps
// its bytes until it is given back.
TEST_F(CaptureLoan, AV4l2FrameIsReadInTheDevicesBufferWhileOthersComeAndGo) {
    RecallingGrabber grabber;
    CV4l2Device device(kNode, m_io);
    ASSERT_TRUE(device.Open());
    m_io.Script(kNode, Frame(1));
    ASSERT_TRUE(device.StartStreaming(&grabber));
    CCaptureLoan first;
    ASSERT_TRUE(TakeLent(grabber, first));
    EXPECT_EQ(Bytes(first), Frame(1).bytes);
    for (BYTE name = 2; name < 10; ++name) {
        m_io.Script(kNode, Frame(name));
    }
    WaitUntilStreamIdle();
    CCaptureLoan second;
    ASSERT_TRUE(TakeLent(grabber, second));
    EXPECT_EQ(Bytes(first), Frame(1).bytes) << "the lent buffer went back to the driver";
    EXPECT_EQ(Bytes(second), Frame(2).bytes) << "the next frame was kept while it waited";
    first.Return();
    second.Return();
    // Given back, the buffers go round again: more frames than the driver has buffers arrive.
    for (BYTE name = 10; name < 20; ++name) {
        m_io.Script(kNode, Frame(name));
        CCaptureLoan next;
        ASSERT_TRUE(TakeLent(grabber, next)) << int{name};
        EXPECT_EQ(Bytes(next), Frame(name).bytes);
    }
    device.Close();
    EXPECT_EQ(m_io.MappedCount(), 0);
}

// The test pattern draws into one of two buffers that the GUI thread does not hold; with both
// lent, a frame is not drawn (its number is used all the same).
TEST_F(CaptureLoan, TheTestPatternNeverDrawsIntoALentBuffer) {
    RecallingGrabber grabber;
    CTestPatternDevice device;
    ASSERT_TRUE(device.Open());
    CCaptureFormat format{kPixelFormatRgb24, 160, 120, 0, 0};
    ASSERT_TRUE(device.SetFormat(format));
    ASSERT_TRUE(device.StartStreaming(&grabber));
    CFrameConverter converter;
    ASSERT_TRUE(converter.SetFormat(format));
    std::vector<BYTE> dib(converter.GetDibSize());
    const auto counterOf = [&](const std::vector<BYTE>& raw) {
        CTestPatternStamp stamp;
        EXPECT_TRUE(converter.Convert(raw.data(), raw.size(), dib.data()));
        EXPECT_TRUE(ReadTestPatternStamp(converter.GetHeader(), dib.data(), stamp));
        return stamp.counter;
    };
    CTestPatternDevice::StepClock();
    CCaptureLoan first;
    ASSERT_TRUE(TakeLent(grabber, first));
    const std::vector<BYTE> firstBytes = Bytes(first);
    CTestPatternDevice::StepClock();
    CCaptureLoan second;
    ASSERT_TRUE(TakeLent(grabber, second));
    const std::vector<BYTE> secondBytes = Bytes(second);
    EXPECT_EQ(counterOf(secondBytes), counterOf(firstBytes) + 1);
    CTestPatternDevice::StepClock();
    EXPECT_TRUE(grabber.WantsFrame()) << "a frame was drawn with both buffers lent";
    EXPECT_EQ(Bytes(first), firstBytes);
    EXPECT_EQ(Bytes(second), secondBytes);
    first.Return();
    CTestPatternDevice::StepClock();
    CCaptureLoan third;
    ASSERT_TRUE(TakeLent(grabber, third));
    EXPECT_EQ(counterOf(Bytes(third)), counterOf(firstBytes) + 3);
    EXPECT_EQ(Bytes(second), secondBytes);
    second.Return();
    third.Return();
    device.Close();
}

// A stop or a close, of either device, while a frame is lent: a frame still pending is copied
// and handed over later as before; a frame in use on another thread keeps its buffer, mapped
// and unchanged, until it is given back, and only then does the stop end.
TEST_F(CaptureLoan, AStopOrCloseWaitsForTheFrameInUseAndKeepsTheOnePending) {
    struct Case {
        const char* name;
        bool testPattern;
        bool close;
        bool inUse;
    };
    const Case cases[] = {
        {"v4l2 stop, pending", false, false, false},   {"v4l2 close, pending", false, true, false},
        {"v4l2 stop, in use", false, false, true},     {"v4l2 close, in use", false, true, true},
        {"pattern stop, pending", true, false, false}, {"pattern close, in use", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecallingGrabber grabber;
        std::unique_ptr<CCaptureDevice> device;
        if (c.testPattern) {
            device = std::make_unique<CTestPatternDevice>();
        } else {
            device = std::make_unique<CV4l2Device>(kNode, m_io);
        }
        ASSERT_TRUE(device->Open());
        ASSERT_TRUE(device->StartStreaming(&grabber));
        if (c.testPattern) {
            CTestPatternDevice::StepClock();
        } else {
            m_io.Script(kNode, Frame(7));
        }
        const auto stop = [&] { c.close ? device->Close() : device->StopStreaming(); };
        if (!c.inUse) {
            ASSERT_TRUE(WaitForPending(grabber));
            stop();
            EXPECT_EQ(m_io.MappedCount(), 0);
            std::vector<BYTE> frame;
            BITMAPINFOHEADER header{};
            std::optional<CCaptureFormat> format;
            CCaptureLoan loan;
            ASSERT_TRUE(grabber.TakeFrame(frame, header, &format, &loan));
            EXPECT_FALSE(loan.IsLent());
            if (!c.testPattern) {
                EXPECT_EQ(frame, Frame(7).bytes);
            }
            continue;
        }
        CCaptureLoan lent;
        ASSERT_TRUE(TakeLent(grabber, lent));
        const std::vector<BYTE> bytes = Bytes(lent);
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            stop();
            stopped = true;
        });
        ASSERT_TRUE(grabber.WaitForRecall());
        EXPECT_FALSE(stopped);
        if (!c.testPattern) {
            EXPECT_GT(m_io.MappedCount(), 0);
        }
        EXPECT_EQ(Bytes(lent), bytes);
        lent.Return();
        stopper.join();
        EXPECT_TRUE(stopped);
        EXPECT_EQ(m_io.MappedCount(), 0);
    }
}

} // namespace
