#include "imaging/image.h"
#include "imaging/image_source.h"
#include "imaging/image_source_client.h"
#include "platform/dispatch_queue.h"
#include "platform/dispatch_wait.h"
#include "support/queue_events.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qm::test::SourceClient;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kStride = kWidth * 3;
constexpr int kFrames = 250; // one byte holds the frame number

// A device that captures on a thread of its own: the thread only fills the pending buffer under
// the frame lock and posts UM_FILEREADY; the frame is handed out on the GUI thread.
class ThreadedSource : public CImageSource {
public:
    explicit ThreadedSource(CImageSourceClient* client) : CImageSource(client) {
        m_format.biSize = sizeof(m_format);
        m_format.biWidth = kWidth;
        m_format.biHeight = kHeight;
        m_format.biPlanes = 1;
        m_format.biBitCount = 24;
        SetFrameFormat(&m_format, sizeof(m_format));
    }

    BOOL Resume() override {
        HWND firstClient = m_pFirstClient->GetSafeHwnd();
        m_device.Start([this, firstClient] {
            for (int frame = 1; frame <= kFrames; ++frame) {
                {
                    std::lock_guard lock(m_frameLock);
                    m_pending.assign(kStride * kHeight, static_cast<BYTE>(frame));
                }
                qm::PostMessage(firstClient, UM_FILEREADY, 1, 0);
            }
        });
        return TRUE;
    }

    void Stop(BOOL) override { m_device.Join(); }
    bool IsCapturing() const { return m_device.IsRunning(); }

    void OnFileReady() override {
        std::vector<BYTE> frame;
        {
            std::lock_guard lock(m_frameLock);
            frame.swap(m_pending);
        }
        if (!frame.empty()) {
            HandOutFrame(*GetFrameFormat(), frame.data(), frame.size(), 0);
        }
    }

private:
    BITMAPINFOHEADER m_format{};
    std::mutex m_frameLock;
    std::vector<BYTE> m_pending;
    qm::WorkerThread m_device;
};

// The GUI thread reads each client's frame whole when UM_NEWFRAME arrives and asks again: every
// frame must be one capture (no torn frame) and captures only go forward. Frames that arrive
// while a window is not waiting are skipped, as with a real device.
TEST(ImageSourceThreads, FramesFromADeviceThreadReachTheWindowsWhole) {
    qm::DispatchQueue queue;
    SourceClient first, second;
    ThreadedSource source(&second);
    source.AddClient(&first);
    first.m_onFileReady = [&] { source.OnFileReady(); };
    std::vector<int> lastSeen(2, 0);
    auto reader = [&](SourceClient& client, int index) {
        return [&client, &lastSeen, index] {
            const CImage& frame = *client.m_currentFrame;
            const BYTE* bits = frame.GetBits();
            BYTE value = bits[0];
            EXPECT_TRUE(std::all_of(bits, bits + frame.GetImageSize(),
                                    [value](BYTE b) { return b == value; }));
            EXPECT_GT(value, lastSeen[index]);
            lastSeen[index] = value;
            client.m_waiting = TRUE;
        };
    };
    first.m_onNewFrame = reader(first, 0);
    second.m_onNewFrame = reader(second, 1);
    first.m_waiting = second.m_waiting = TRUE;

    source.Resume();
    EXPECT_TRUE(qm::test::RunQueueUntil(
        queue, [&] { return !source.IsCapturing(); }, 60s));
    source.Stop(TRUE);
    queue.RunPending();
    EXPECT_GT(first.m_newFrames, 0);
    EXPECT_GT(second.m_newFrames, 0);
}

} // namespace
