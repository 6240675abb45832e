#pragma once

#include "platform/dispatch.h"
#include "platform/dispatch_wait.h"
#include "viewer/frame_transfer.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace qm {

// The viewer's fetch thread: on each request it downloads one picture into a private temporary
// file and posts the window a message (wParam 0) when it is there. The window takes the result
// with TakeResult and reads the file through FileDescriptor before it asks for the next picture;
// at most one request is in progress. The file is made once, in a private folder, and
// rewritten through its descriptor, so nobody can put anything in its place.
class FrameFetcher {
public:
    enum State { kIdle = 1, kStopped = 2, kFetching = 3 };

    FrameFetcher(HWND window, UINT doneMessage, FrameTransferFactory makeTransfer);
    ~FrameFetcher();
    FrameFetcher(const FrameFetcher&) = delete;
    FrameFetcher& operator=(const FrameFetcher&) = delete;

    // Starts the thread when it is not running; never waits for the network.
    void Start();
    // Asks for one picture of url; the thread takes its own copy. An empty url is a request
    // that fails at once: the server was not a plain address.
    void Fetch(const std::string& url);
    // Ends a transfer in progress and any question it asks at once, joins the thread (answering
    // sent messages meanwhile) and drops a result not yet taken: nothing is posted after it.
    void Stop();

    // Between a request and the taking of its result (or a stop).
    bool IsBusy() const { return m_busy.load(); }
    State GetThreadState() const { return m_threadState.load(); }
    State GetRequestedState() const { return m_requestedState.load(); }
    // The result of the last fetch, once; nothing when a stop dropped it.
    std::optional<FetchResult> TakeResult();
    // The downloaded picture; -1 when no temporary file could be made.
    int FileDescriptor() const { return m_fd; }

private:
    void Run();
    FetchResult FetchOnce(FrameTransfer* transfer, const std::string& url);

    const HWND m_window;
    const UINT m_doneMessage;
    FrameTransferFactory m_makeTransfer;
    std::atomic<State> m_threadState{kStopped};
    std::atomic<State> m_requestedState{kStopped};
    std::atomic<bool> m_busy{false};
    Event m_fetchEvent;
    WorkerThread m_thread;

    std::mutex m_mutex; // guards what follows
    std::string m_url;
    FrameTransfer* m_transfer = nullptr;
    std::optional<FetchResult> m_result;

    std::string m_folder;
    int m_fd = -1;
};

} // namespace qm
