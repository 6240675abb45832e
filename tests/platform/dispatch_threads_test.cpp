/*
 * Runs the dispatch across threads. Worker threads send or post to windows owned by the test's
 * main thread, which acts as the GUI thread, while that thread blocks in WorkerThread::Join or
 * Event::Wait. The tests expect those blocking calls to keep answering incoming sends, so a
 * worker's SendMessage completes rather than hanging. They also cover posts racing with a window's
 * destruction, a back end removed under a waiting sender, qm::Event's auto-reset and manual-reset
 * behaviour, and a wait nested inside a message handled during another wait.
 */
#include "platform/dispatch.h"
#include "platform/dispatch_queue.h"
#include "platform/dispatch_wait.h"
#include "support/program_process.h"

#include <array>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr UINT UM_QUESTION = WM_USER + 11;
constexpr UINT UM_REPORT = WM_USER + 12;

// Counts on the GUI thread only; the test's main thread is the GUI thread.
class CountingWindow : public qm::MessageTarget {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        EXPECT_TRUE(qm::IsGuiThread());
        ++m_count;
        // A question is answered with wParam + 1, so 41 comes back as 42.
        return message == UM_QUESTION ? static_cast<LRESULT>(wParam) + 1 : 0;
    }

    int m_count = 0;
    qm::WindowHandle m_handle{*this};
};

TEST(DispatchThreads, SendWhileTheGuiThreadJoinsTheSenderCompletes) {
    qm::DispatchQueue queue;
    CountingWindow window;
    std::atomic<LRESULT> answer{0};
    qm::WorkerThread worker;
    worker.Start([&] { answer = qm::SendMessage(window.m_handle.Get(), UM_QUESTION, 41); });

    // The worker cannot finish until its send is answered, so Join has to serve that send while it
    // waits.
    worker.Join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(window.m_count, 1);
}

TEST(DispatchThreads, SendWhileTheGuiThreadWaitsOnAnEventCompletes) {
    qm::DispatchQueue queue;
    CountingWindow window;
    qm::Event done;
    qm::WorkerThread worker;
    worker.Start([&] {
        for (WPARAM i = 0; i < 100; ++i) {
            qm::SendMessage(window.m_handle.Get(), UM_QUESTION, i);
        }
        done.Set();
    });

    // All 100 sends are answered on this thread while it sits in Wait.
    done.Wait();
    EXPECT_EQ(window.m_count, 100);
    worker.Join();
}

TEST(DispatchThreads, PostsFromAWorkerToAWindowDestroyedMeanwhileAreDropped) {
    qm::DispatchQueue queue;
    auto window = std::make_unique<CountingWindow>();
    HWND handle = window->m_handle.Get();
    qm::Event posted;
    qm::WorkerThread worker;
    worker.Start([&] {
        for (int i = 0; i < 50; ++i) {
            qm::PostMessage(handle, UM_REPORT);
        }
        posted.Set();
        // Keeps posting while the window goes: every late one must be refused or dropped.
        while (qm::PostMessage(handle, UM_REPORT)) {
        }
    });

    // Waiting until 50 posts are in guarantees the window is destroyed while the worker is still
    // posting.
    posted.Wait();
    window.reset();
    worker.Join();
    // Whatever was queued for the destroyed window must be dropped here without reaching freed
    // memory.
    queue.RunPending();
    EXPECT_FALSE(qm::IsWindow(handle));
}

TEST(DispatchThreads, RemovingTheBackEndReleasesAWaitingSender) {
    auto queue = std::make_unique<qm::DispatchQueue>();
    CountingWindow window;
    qm::Event sending;
    std::atomic<LRESULT> answer{-1};
    qm::WorkerThread worker;
    worker.Start([&] {
        sending.Set();
        answer = qm::SendMessage(window.m_handle.Get(), UM_QUESTION, 1);
    });

    sending.Wait();
    // The back end is destroyed while the worker may be blocked in its send.
    queue.reset();
    worker.Join();
    // 0 means the send was released unanswered; 2 (1 + 1) means it was answered before the queue
    // went.
    EXPECT_TRUE(answer == 0 || answer == 2);
}

TEST(DispatchThreads, AutoResetEventWakesOneWaitAndTimesOutAfterwards) {
    qm::Event event;
    qm::WorkerThread worker;
    worker.Start([&] { event.Set(); });
    // The first Wait consumes the Set of this default, auto-reset event, so the next Wait times
    // out.
    EXPECT_TRUE(event.Wait(60s));
    worker.Join();
    EXPECT_FALSE(event.Wait(1ms));

    // Constructed with true, the event is manual-reset: it stays set across waits until Reset.
    qm::Event manual(true);
    manual.Set();
    EXPECT_TRUE(manual.Wait(1ms));
    EXPECT_TRUE(manual.Wait(1ms));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

// Each waiting thread sleeps on a condition of its own: every waiter of a manual-reset event
// wakes, and a thread waiting for another event stays asleep until that one is set.
TEST(DispatchThreads, EveryWaiterOfAnEventWakesAndNoneOfAnother) {
    // Manual-reset, so one Set wakes all eight waiters.
    qm::Event opened(true);
    std::array<qm::Event, 8> own;
    std::atomic<int> woken{0};
    std::atomic<int> ownWoken{0};
    std::array<qm::WorkerThread, 8> workers;
    for (size_t i = 0; i < workers.size(); ++i) {
        // i is captured by value because the loop variable changes before the threads run.
        workers[i].Start([&, i] {
            opened.Wait();
            ++woken;
            own[i].Wait();
            ++ownWoken;
        });
    }
    opened.Set();
    qm::test::WaitFor([&] { return woken == 8; }, 60s);
    EXPECT_EQ(woken, 8);
    for (size_t i = 0; i < own.size(); ++i) {
        own[i].Set();
        workers[i].Join();
        // Events are set and threads joined in order, so the count is exactly i + 1 only if no
        // other worker woke before its own event was set.
        EXPECT_EQ(ownWoken, static_cast<int>(i) + 1);
    }
}

// The GUI thread waits for one worker and answers its message, whose handling waits for a second
// worker's event: the inner wait ends, and the outer one still answers and ends.
class WaitingWindow : public qm::MessageTarget {
public:
    explicit WaitingWindow(qm::Event& inner) : m_inner(inner) {}
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override {
        // This wait runs inside a send that the GUI thread is serving from its own outer Wait.
        m_inner.Wait();
        return 7;
    }

    qm::Event& m_inner;
    qm::WindowHandle m_handle{*this};
};

TEST(DispatchThreads, AWaitWithinTheGuiThreadsWaitEndsAndTheOuterGoesOn) {
    qm::DispatchQueue queue;
    qm::Event inner;
    WaitingWindow window(inner);
    CountingWindow counter;
    qm::Event outer;
    std::atomic<LRESULT> first{0};
    std::atomic<LRESULT> second{0};
    qm::WorkerThread sender;
    sender.Start([&] {
        first = qm::SendMessage(window.m_handle.Get(), UM_QUESTION);
        second = qm::SendMessage(counter.m_handle.Get(), UM_QUESTION, 1);
        outer.Set();
    });
    qm::WorkerThread setter;
    // The setter may run before the handler waits; an auto-reset event stays set until a wait
    // consumes it, so that Set is not lost.
    setter.Start([&] { inner.Set(); });

    EXPECT_TRUE(outer.Wait(60s));
    EXPECT_EQ(first, 7);
    // The second send is answered with 1 + 1 = 2, which shows the outer wait kept serving after
    // the inner one ended.
    EXPECT_EQ(second, 2);
    sender.Join();
    setter.Join();
}

} // namespace
