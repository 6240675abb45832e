/*
 * Exercises the single-threaded side of the qm message dispatch. A RecordingWindow registers
 * itself through a qm::WindowHandle and logs every message it gets. Posts wait in the queue until
 * DispatchQueue::RunPending delivers them on the GUI thread, while a send from that thread is
 * answered at once. A message to a released handle is dropped. The DispatchQueue alive in each
 * test serves as the back end; without one, PostMessage fails and SendMessage returns 0 even
 * though the handle is still a window.
 */
#include "platform/dispatch.h"
#include "platform/dispatch_queue.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr UINT UM_FIRST = WM_USER + 1;
constexpr UINT UM_SECOND = WM_USER + 2;

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

class RecordingWindow : public qm::MessageTarget {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_received.push_back({message, wParam, lParam});
        // The result scales wParam so a test can see the handler's answer come back from
        // SendMessage: 4 gives 40.
        return static_cast<LRESULT>(wParam) * 10;
    }

    std::vector<Received> m_received;
    // Declared last, the handle is destroyed first, so it is unregistered before the vector it
    // writes into goes away.
    qm::WindowHandle m_handle{*this};
};

TEST(Dispatch, PostedMessagesArriveInOrderWhenTheGuiThreadRunsItsQueue) {
    qm::DispatchQueue queue;
    RecordingWindow window;
    EXPECT_TRUE(qm::PostMessage(window.m_handle.Get(), UM_FIRST, 1, -1));
    EXPECT_TRUE(qm::PostMessage(window.m_handle.Get(), UM_SECOND, 2, 7));
    // Posting never calls the handler inline.
    EXPECT_TRUE(window.m_received.empty());

    // RunPending returns how many messages it delivered, here both posts in the order they were
    // posted.
    EXPECT_EQ(queue.RunPending(), 2);
    EXPECT_EQ(window.m_received, (std::vector<Received>{{UM_FIRST, 1, -1}, {UM_SECOND, 2, 7}}));
}

TEST(Dispatch, SendOnTheGuiThreadIsAnsweredAtOnce) {
    qm::DispatchQueue queue;
    RecordingWindow window;
    EXPECT_EQ(qm::SendMessage(window.m_handle.Get(), UM_FIRST, 4), 40);
    EXPECT_EQ(window.m_received.size(), 1u);
    // A send answered at once leaves nothing in the queue.
    EXPECT_EQ(queue.RunPending(), 0);
}

TEST(Dispatch, MessageToAReleasedWindowIsDropped) {
    qm::DispatchQueue queue;
    RecordingWindow window;
    HWND handle = window.m_handle.Get();
    EXPECT_TRUE(qm::PostMessage(handle, UM_FIRST));
    // Releasing the handle before the queue runs must drop the post that is already queued.
    window.m_handle.Release();

    queue.RunPending();
    EXPECT_TRUE(window.m_received.empty());
    EXPECT_FALSE(qm::IsWindow(handle));
    EXPECT_FALSE(qm::PostMessage(handle, UM_FIRST));
    // A send to a dead handle is not delivered and yields 0.
    EXPECT_EQ(qm::SendMessage(handle, UM_FIRST, 4), 0);
}

TEST(Dispatch, HandlesAreNeverReusedByLaterWindows) {
    qm::DispatchQueue queue;
    HWND first;
    {
        RecordingWindow gone;
        first = gone.m_handle.Get();
        qm::PostMessage(first, UM_FIRST);
    }
    RecordingWindow later;
    // Since the handle is not reused, the stale post queued for the destroyed window cannot reach
    // the later one.
    EXPECT_NE(later.m_handle.Get(), first);
    queue.RunPending();
    EXPECT_TRUE(later.m_received.empty());
}

// No DispatchQueue exists in this test, so there is no back end.
TEST(Dispatch, WithoutABackEndNothingIsDelivered) {
    RecordingWindow window;
    EXPECT_TRUE(qm::IsWindow(window.m_handle.Get()));
    EXPECT_FALSE(qm::PostMessage(window.m_handle.Get(), UM_FIRST));
    EXPECT_EQ(qm::SendMessage(window.m_handle.Get(), UM_FIRST, 3), 0);
    EXPECT_FALSE(qm::IsGuiThread());
    EXPECT_FALSE(qm::IsWindow(nullptr));
}

} // namespace
