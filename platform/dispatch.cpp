#include "platform/dispatch.h"

#include "platform/dispatch_internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <unordered_map>

namespace qm {
namespace {

using dispatch_detail::Lock;

// What the calling thread sleeps on while it waits for an event or for the answer to a send.
std::condition_variable& ThisThreadsWakeUp() {
    thread_local std::condition_variable wakeUp;
    return wakeUp;
}

struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::condition_variable* sender;
    LRESULT result = 0;
    bool answered = false;
};

// Guarded by Lock().
DispatchBackend* g_backend = nullptr;
std::thread::id g_guiThread;
std::deque<std::shared_ptr<SentMessage>> g_sent;
// The GUI thread's condition while it waits (for an event, say), else null: a sent message
// wakes it there.
std::condition_variable* g_guiWaiting = nullptr;

void Answer(SentMessage& sent, LRESULT result) {
    sent.result = result;
    sent.answered = true;
    sent.sender->notify_one();
}

// Handles are numbers that are never reused; the map is only changed on the GUI thread but read
// by IsWindow and PostMessage from any thread.
std::mutex g_windowsMutex;
std::unordered_map<HWND, MessageTarget*> g_windows;
std::atomic<std::uintptr_t> g_nextHandle{1};

MessageTarget* FindTarget(HWND window) {
    std::lock_guard lock(g_windowsMutex);
    auto found = g_windows.find(window);
    return found == g_windows.end() ? nullptr : found->second;
}

// GUI thread only: targets are destroyed on this thread, so one found here stays alive for the
// call (unless the call itself destroys it, after which nothing touches it).
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageTarget* target = FindTarget(window);
    return target ? target->OnMessage(message, wParam, lParam) : 0;
}

// With the lock held; takes the next waiting send, answers it without the lock, and wakes its
// sender. Returns false when nothing was waiting.
bool AnswerOneSent(std::unique_lock<std::mutex>& lock) {
    if (g_sent.empty()) {
        return false;
    }
    std::shared_ptr<SentMessage> sent = g_sent.front();
    g_sent.pop_front();
    lock.unlock();
    LRESULT result = Deliver(sent->window, sent->message, sent->wParam, sent->lParam);
    lock.lock();
    Answer(*sent, result);
    return true;
}

void AnswerSentMessages() {
    std::unique_lock lock(Lock());
    while (AnswerOneSent(lock)) {
    }
}

} // namespace

namespace dispatch_detail {

std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}

void WakeAll(const WaitingThreads& waiting) {
    for (std::condition_variable* thread : waiting) {
        thread->notify_one();
    }
}

bool WaitUntil(std::unique_lock<std::mutex>& lock, WaitingThreads& waiting,
               const std::function<bool()>& ready, std::optional<Clock::time_point> deadline) {
    std::condition_variable& wakeUp = ThisThreadsWakeUp();
    const bool answersSends = std::this_thread::get_id() == g_guiThread;
    // Listed for the time of the wait only; a wait within a wait (a message answered meanwhile
    // may wait too) restores the outer one's entry.
    struct Listing {
        WaitingThreads& waiting;
        std::condition_variable* guiWaitingBefore;
        bool gui;
        ~Listing() {
            waiting.erase(std::find(waiting.begin(), waiting.end(), &ThisThreadsWakeUp()));
            if (gui) {
                g_guiWaiting = guiWaitingBefore;
            }
        }
    } listing{waiting, g_guiWaiting, answersSends};
    waiting.push_back(&wakeUp);
    if (answersSends) {
        g_guiWaiting = &wakeUp;
    }
    for (;;) {
        if (answersSends && AnswerOneSent(lock)) {
            continue;
        }
        if (ready()) {
            return true;
        }
        if (!deadline) {
            wakeUp.wait(lock);
        } else if (wakeUp.wait_until(lock, *deadline) == std::cv_status::timeout) {
            return ready();
        }
    }
}

} // namespace dispatch_detail

WindowHandle::WindowHandle(MessageTarget& target)
    : m_hWnd(reinterpret_cast<HWND>(g_nextHandle.fetch_add(1))) {
    std::lock_guard lock(g_windowsMutex);
    g_windows.emplace(m_hWnd, &target);
}

WindowHandle::~WindowHandle() {
    Release();
}

void WindowHandle::Release() {
    std::lock_guard lock(g_windowsMutex);
    g_windows.erase(m_hWnd);
}

BOOL IsWindow(HWND window) {
    return window && FindTarget(window) ? TRUE : FALSE;
}

bool IsGuiThread() {
    std::lock_guard lock(Lock());
    return g_backend && std::this_thread::get_id() == g_guiThread;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    std::lock_guard lock(Lock());
    if (!g_backend) {
        return FALSE;
    }
    g_backend->Queue([=] { Deliver(window, message, wParam, lParam); });
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsGuiThread()) {
        return Deliver(window, message, wParam, lParam);
    }
    std::condition_variable& wakeUp = ThisThreadsWakeUp();
    auto sent =
        std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam, &wakeUp});
    std::unique_lock lock(Lock());
    if (!g_backend || !IsWindow(window)) {
        return 0;
    }
    g_sent.push_back(sent);
    // The GUI thread answers in its event loop or, while it waits for a worker, in that wait.
    if (g_guiWaiting) {
        g_guiWaiting->notify_one();
    }
    g_backend->Queue(AnswerSentMessages);
    wakeUp.wait(lock, [&] { return sent->answered; });
    return sent->result;
}

void InstallDispatchBackend(DispatchBackend* backend) {
    std::lock_guard lock(Lock());
    g_backend = backend;
    g_guiThread = std::this_thread::get_id();
    if (!backend) {
        for (auto& sent : g_sent) {
            Answer(*sent, 0);
        }
        g_sent.clear();
    }
}

} // namespace qm
