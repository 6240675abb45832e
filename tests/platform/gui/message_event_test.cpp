/*
 * Tests the wx back end of the dispatch. qm::gui::WindowMessageTarget gives a wxFrame a handle,
 * EVT_USER_MESSAGE entries in a wx event table route a message number to a member handler, and
 * qm::gui::WxDispatch carries posts and sends from worker threads through the wx event loop.
 * Because OnPing is virtual, the entry in PingWindow's table reaches LoudPingWindow's override.
 */
#include "platform/dispatch_wait.h"
#include "platform/gui/message_event.h"
#include "platform/gui/wx_dispatch.h"
#include "support/gui_events.h"

#include <atomic>
#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

using qm::test::RunEventRounds;
using qm::test::RunEventsUntil;

constexpr UINT UM_PING = WM_USER + 20;
constexpr UINT UM_UNHANDLED = WM_USER + 21;

class PingWindow : public wxFrame {
public:
    PingWindow() : wxFrame(nullptr, wxID_ANY, "ping") {}

    virtual LRESULT OnPing(WPARAM wParam, LPARAM lParam) {
        ++m_pings;
        // The answer is wParam + lParam, so 2 and 3 give 5.
        return static_cast<LRESULT>(wParam) + lParam;
    }

    int m_pings = 0;
    qm::gui::WindowMessageTarget m_messages{*this};

private:
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(PingWindow, wxFrame)
    EVT_USER_MESSAGE(UM_PING, PingWindow::OnPing)
wxEND_EVENT_TABLE()

class LoudPingWindow : public PingWindow {
public:
    LRESULT OnPing(WPARAM wParam, LPARAM lParam) override {
        // 100 + 5 = 105 shows the override ran.
        return 100 + PingWindow::OnPing(wParam, lParam);
    }
};

TEST(MessageEvent, EventTableRoutesTheMessageToTheVirtualHandler) {
    qm::gui::WxDispatch dispatch;
    auto* plain = new PingWindow;
    auto* loud = new LoudPingWindow;

    EXPECT_EQ(qm::SendMessage(plain->m_messages.GetSafeHwnd(), UM_PING, 2, 3), 5);
    EXPECT_EQ(qm::SendMessage(loud->m_messages.GetSafeHwnd(), UM_PING, 2, 3), 105);
    // A message with no table entry is answered with 0 and reaches no handler, so the ping count
    // stays at 1.
    EXPECT_EQ(qm::SendMessage(plain->m_messages.GetSafeHwnd(), UM_UNHANDLED, 2, 3), 0);
    EXPECT_EQ(plain->m_pings, 1);
    // Top-level wx windows are destroyed with Destroy rather than delete.
    plain->Destroy();
    loud->Destroy();
}

TEST(MessageEvent, WorkerPostsAndSendsReachTheWindowThroughTheEventLoop) {
    qm::gui::WxDispatch dispatch;
    auto* window = new PingWindow;
    HWND handle = window->m_messages.GetSafeHwnd();
    std::atomic<LRESULT> answer{0};
    qm::WorkerThread worker;
    worker.Start([&] {
        qm::PostMessage(handle, UM_PING, 1, 0);
        answer = qm::SendMessage(handle, UM_PING, 20, 1);
    });

    // The worker's send is answered only while this thread runs events, so the worker cannot stop
    // until these events run.
    EXPECT_TRUE(RunEventsUntil([&] { return !worker.IsRunning(); }));
    worker.Join();
    // The earlier post may still be waiting in the event loop after the send returns.
    EXPECT_TRUE(RunEventsUntil([&] { return window->m_pings == 2; }));
    // The send is answered with 20 + 1 = 21.
    EXPECT_EQ(answer, 21);
    EXPECT_EQ(window->m_pings, 2);
    window->Destroy();
}

TEST(MessageEvent, PostToADestroyedWindowIsDropped) {
    qm::gui::WxDispatch dispatch;
    auto* window = new PingWindow;
    HWND handle = window->m_messages.GetSafeHwnd();
    EXPECT_TRUE(qm::PostMessage(handle, UM_PING, 1, 0));
    // Deleting right away, unlike Destroy, leaves the post queued for a window that is gone.
    delete window;

    // The queued post is handed to the back end, which must drop it.
    RunEventRounds(1);
    EXPECT_FALSE(qm::IsWindow(handle));
}

} // namespace
