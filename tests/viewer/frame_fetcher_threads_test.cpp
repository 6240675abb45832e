/*
 * Drives the frame fetcher's worker thread with a fake transfer in place of the network, and once
 * with the real HTTP transfer against a stalling fixture server. The fetcher writes each body into
 * its own file descriptor and posts UM_DONE to a window. The test thread runs the dispatch queue
 * to deliver that message, then takes the result. Start must come before Fetch. Stop must wake a
 * transfer stuck in a body so that it returns without posting anything.
 */
#include "platform/dispatch_queue.h"
#include "support/peer_process.h"
#include "support/program_process.h"
#include "support/temp_dir.h"
#include "viewer/frame_fetcher.h"
#include "viewer/frame_request.h"
#include "viewer/http_frame_transfer.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Message the fetcher is given to post on each finished fetch; CountingWindow fails on any other
// message it receives.
constexpr UINT UM_DONE = WM_USER + 1;

// What the fake server saw and how it answers.
struct Server {
    // Set before Fetch so that every fake fetch hangs until woken instead of writing a body.
    std::atomic<bool> stall{false};
    // Written by the worker thread and read by the test after Stop; atomic because both threads
    // touch it.
    std::atomic<bool> endedByWake{false};
    std::mutex mutex;
    // Every URL the fake transfer was asked for, in order; guarded by mutex because the worker
    // appends while the test reads.
    std::vector<std::string> urls;
};

class FakeTransfer : public qm::FrameTransfer {
public:
    explicit FakeTransfer(Server& server) : m_server(server) {}

    // Runs on the fetcher's thread: it records the URL, then either writes "picture of <url>" into
    // the fetcher's file or blocks in the stalled case.
    qm::FetchResult Fetch(const std::string& url, int fd) override {
        {
            std::lock_guard lock(m_server.mutex);
            m_server.urls.push_back(url);
        }
        if (m_server.stall) {
            // A body that never comes: only a wake ends it (or, were the wake lost, a long
            // wait after which the test fails).
            bool woken = m_woken.Wait(30s);
            m_server.endedByWake = woken;
            return {false, "stalled"};
        }
        std::string body = "picture of " + url;
        EXPECT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
        return {true, {}};
    }
    // Called from the thread that stops the fetcher; it sets the event the stalled Fetch waits on.
    void Wake() override { m_woken.Set(); }

private:
    Server& m_server;
    qm::Event m_woken{true};
};

class CountingWindow : public qm::MessageTarget {
public:
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
        EXPECT_EQ(message, UM_DONE);
        // Counts posted completions; each test compares it with the number of fetches expected to
        // have finished.
        ++m_count;
        return 0;
    }
    int m_count = 0;
    qm::WindowHandle m_handle{*this};
};

std::string FileText(int fd) {
    char buffer[256];
    // Reads from offset 0 without moving the file position, so the check does not disturb the
    // fetcher's own writes; at most 256 bytes, and an empty string on an error or an empty file.
    ssize_t size = pread(fd, buffer, sizeof buffer, 0);
    return size > 0 ? std::string(buffer, size) : std::string();
}

class FrameFetcherThreads : public testing::Test {
protected:
    qm::DispatchQueue m_queue;
    CountingWindow m_window;
    Server m_server;
};

TEST_F(FrameFetcherThreads, EachRequestBringsOnePictureIntoTheFile) {
    qm::FrameFetcher fetcher(m_window.m_handle.Get(), UM_DONE,
                             [this] { return std::make_unique<FakeTransfer>(m_server); });
    ASSERT_GE(fetcher.FileDescriptor(), 0);
    fetcher.Start();
    for (int frame = 1; frame <= 3; ++frame) {
        std::string url = "http://h/Doc$" + std::to_string(frame) + "/live.jpg";
        fetcher.Fetch(url);
        // Delivers the one UM_DONE for this frame; if nothing is posted within 10 s, the test
        // stops here.
        ASSERT_TRUE(m_queue.RunNext(10s));
        EXPECT_EQ(m_window.m_count, frame);
        std::optional<qm::FetchResult> result = fetcher.TakeResult();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->good);
        // Each frame's body replaces the previous one in the file instead of following it.
        EXPECT_EQ(FileText(fetcher.FileDescriptor()), "picture of " + url);
        // A result is handed out once: a second take after one completion is empty.
        EXPECT_FALSE(fetcher.TakeResult());
    }
    EXPECT_EQ(fetcher.GetThreadState(), qm::FrameFetcher::kFetching);
    fetcher.Stop();
    EXPECT_EQ(fetcher.GetThreadState(), qm::FrameFetcher::kStopped);
}

TEST_F(FrameFetcherThreads, StopDuringAStalledBodyWakesItAndPostsNothing) {
    m_server.stall = true;
    qm::FrameFetcher fetcher(m_window.m_handle.Get(), UM_DONE,
                             [this] { return std::make_unique<FakeTransfer>(m_server); });
    fetcher.Start();
    fetcher.Fetch("http://h/Doc$1/live.jpg");
    // Spins until the worker has entered Fetch, so the Stop below lands while the fake transfer
    // waits for its wake.
    for (;;) {
        std::lock_guard lock(m_server.mutex);
        if (!m_server.urls.empty()) {
            break;
        }
    }
    fetcher.Stop();
    // This is read after Stop returns, so it holds only if Stop waited for the stalled Fetch to
    // come back. True means the wake ended it, not the 30 s wait.
    EXPECT_TRUE(m_server.endedByWake);
    EXPECT_EQ(m_queue.RunPending(), 0);
    EXPECT_EQ(m_window.m_count, 0);
    EXPECT_FALSE(fetcher.TakeResult());
}

TEST_F(FrameFetcherThreads, StopBeforeAnyRequestAndRestartWork) {
    qm::FrameFetcher fetcher(m_window.m_handle.Get(), UM_DONE,
                             [this] { return std::make_unique<FakeTransfer>(m_server); });
    // Stop on a fetcher that was never started is accepted, and a stopped fetcher can be started
    // again and still fetch.
    fetcher.Stop();
    fetcher.Start();
    fetcher.Stop();
    fetcher.Start();
    fetcher.Fetch("http://h/again");
    ASSERT_TRUE(m_queue.RunNext(10s));
    EXPECT_TRUE(fetcher.TakeResult().value().good);
}

TEST_F(FrameFetcherThreads, RequestsChangingTheAddressWhileAFetchRunsAreSafe) {
    qm::FrameFetcher fetcher(m_window.m_handle.Get(), UM_DONE,
                             [this] { return std::make_unique<FakeTransfer>(m_server); });
    fetcher.Start();
    // Requests outrun the worker: most replace an address still waiting while a fetch runs, and
    // only every seventh round drains posted messages and results.
    for (int i = 0; i < 200; ++i) {
        fetcher.Fetch("http://h/Doc$" + std::to_string(i % 20 + 1) + "/live.jpg");
        if (i % 7 == 0) {
            m_queue.RunPending();
            fetcher.TakeResult();
        }
    }
    fetcher.Stop();
    std::lock_guard lock(m_server.mutex);
    for (const std::string& url : m_server.urls) {
        // Starts-with check: each URL the worker used must be a whole address, never one torn by a
        // concurrent replacement.
        EXPECT_EQ(url.rfind("http://h/Doc$", 0), 0u) << url;
    }
}

// The server answers the request with a header and two bytes, then says nothing for an hour:
// a stop that returns at all has woken the transfer (the fake transfer's test above shows it is
// the wake, not a time-out, that ends it).
TEST_F(FrameFetcherThreads, StopDuringAStalledHttpBodyPostsNothing) {
    qm::test::TempDir folder;
    const std::filesystem::path requests = folder / "requests.log";
    qm::test::PeerProcess server(
        {"/usr/bin/python3",
         (qm::test::SourceDir() / "tests/viewer/fixtures/live_server.py").string(), "*", "--stall",
         "--log", requests.string()});
    ASSERT_GT(server.Port(), 0);
    qm::FrameFetcher fetcher(m_window.m_handle.Get(), UM_DONE,
                             [] { return std::make_unique<qm::HttpFrameTransfer>(); });
    fetcher.Start();
    fetcher.Fetch(qm::FrameUrl("127.0.0.1:" + std::to_string(server.Port()), 1, "").value());
    // The log file appears once the server has taken the request, so the Stop below hits the stall
    // and not the connect.
    ASSERT_TRUE(qm::test::WaitFor([&] { return std::filesystem::exists(requests); }, 30s));
    // Stop runs on another thread, so a hang shows up as a failed wait instead of blocking the
    // test for good.
    std::future<void> stopped = std::async(std::launch::async, [&] { fetcher.Stop(); });
    // A closing viewer must not hang on a silent server.
    ASSERT_EQ(stopped.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(m_queue.RunPending(), 0);
    EXPECT_FALSE(fetcher.TakeResult());
}

} // namespace
