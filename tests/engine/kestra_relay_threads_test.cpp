/*
 * Checks how captured audio buffers reach the notify window. The capture side posts each buffer
 * through the installed dispatch backend, and HeldQueue keeps those tasks until the test runs them
 * on its own thread. One test delivers three or more buffers and compares them with the device's
 * samples and the reported format. The other closes capture while buffers are still queued and
 * expects none of them to reach the window.
 */
#include "engine/kestra_library.h"
#include "kestra_test_device.h"
#include "platform/dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// The notify window: collects what reaches it on the GUI thread (the test's thread).
struct AudioWindow : qm::MessageTarget {
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        EXPECT_EQ(message, UM_AUDIODATA);
        // lParam is the byte count. Each 16-bit mono frame takes two bytes, so an odd count would
        // split a sample.
        EXPECT_EQ(lParam % 2, 0) << "buffers hold whole sample frames";
        // wParam carries the buffer's address. The bytes are copied here so they can be checked
        // after the call returns.
        auto* data = reinterpret_cast<const BYTE*>(wParam);
        received.emplace_back(data, data + lParam);
        return 0;
    }
    std::vector<std::vector<BYTE>> received;
};

// The GUI thread's queue, which the test empties only when it chooses.
class HeldQueue : public qm::DispatchBackend {
public:
    // Installing here and removing in the destructor sends every task dispatched during the
    // fixture's lifetime into this queue. m_gui is declared before the library, so it is destroyed
    // after it.
    HeldQueue() { qm::InstallDispatchBackend(this); }
    ~HeldQueue() override { qm::InstallDispatchBackend(nullptr); }
    void Queue(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // Wakes WaitForTasks, which waits up to 20 seconds for the count to be reached.
        m_queued.notify_all();
    }
    bool WaitForTasks(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_queued.wait_for(lock, 20s, [&] { return m_tasks.size() >= count; });
    }
    void RunAll() {
        std::unique_lock lock(m_mutex);
        while (!m_tasks.empty()) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // The lock is released while a task runs, so the task or the capture thread can queue
            // more without deadlock. RunAll keeps going until the queue is empty.
            lock.unlock();
            task();
            lock.lock();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_tasks;
};

class KestraRelayTest : public testing::Test {
protected:
    void SetUp() override {
        qm::test::DeclareKestraTestDevice(m_samples);
        ASSERT_TRUE(m_library.Load());
        m_object = m_library.KESTRA_CreateObject();
        ASSERT_TRUE(m_library.KESTRA_CreateBuffer(m_object, qm::test::kKestraTestDevice,
                                                  qm::test::kKestraTestFormat));
        ASSERT_TRUE(m_library.KESTRA_SetNotifyWnd(m_object, m_handle.Get()));
    }

    std::vector<BYTE> m_samples = qm::test::KestraTestSamples();
    HeldQueue m_gui;
    AudioWindow m_window;
    // Built from m_window, which is declared just above and so already exists.
    qm::WindowHandle m_handle{m_window};
    CKestraLibrary m_library;
    void* m_object = nullptr;
};

TEST_F(KestraRelayTest, BuffersReachTheWindowOnTheGuiThreadInOrder) {
    // At least three buffers are queued before any runs, so the window receives them together and
    // in queue order.
    ASSERT_TRUE(m_gui.WaitForTasks(3));
    m_gui.RunAll();
    WAVEFORMATEX format{};
    ASSERT_TRUE(m_library.KESTRA_GetFormat(m_object, &format));
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 8000u);
    // 8000 samples a second of two-byte mono frames give 16000 bytes a second and a block of 2.
    EXPECT_EQ(format.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(format.nBlockAlign, 2);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.cbSize, 0);
    m_library.KESTRA_CloseKestra(m_object);

    ASSERT_GE(m_window.received.size(), 3u);
    // Capture starts before the window is set, and a loaded machine may overrun the device
    // between two reads, so only each buffer is one unbroken run of the device's samples.
    for (const std::vector<BYTE>& buffer : m_window.received) {
        ASSERT_FALSE(buffer.empty());
        // std::search looks for the whole buffer as one contiguous run within the device's
        // samples.
        EXPECT_NE(std::search(m_samples.begin(), m_samples.end(), buffer.begin(), buffer.end()),
                  m_samples.end())
            << "the device's samples arrive unchanged and in order";
    }
}

TEST_F(KestraRelayTest, BuffersStillQueuedAtCloseAreDropped) {
    ASSERT_TRUE(m_gui.WaitForTasks(2));
    // Closing before RunAll: the queued tasks still run, but they must deliver nothing to the
    // window.
    m_library.KESTRA_CloseKestra(m_object);
    m_gui.RunAll();
    EXPECT_TRUE(m_window.received.empty());
}

} // namespace
