#include "platform/dispatch.h"

#include "platform/dispatch_internal.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <unordered_map>

namespace qm {
namespace {

using dispatch_detail::Changed;
using dispatch_detail::Lock;

struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool answered = false;
};

// Guarded by Lock().
DispatchBackend* g_backend = nullptr;
std::thread::id g_guiThread;
std::deque<std::shared_ptr<SentMessage>> g_sent;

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
    sent->result = result;
    sent->answered = true;
    Changed().notify_all();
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

std::condition_variable& Changed() {
    static std::condition_variable changed;
    return changed;
}

bool WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
               std::optional<Clock::time_point> deadline) {
    bool answersSends = std::this_thread::get_id() == g_guiThread;
    for (;;) {
        if (answersSends && AnswerOneSent(lock)) {
            continue;
        }
        if (ready()) {
            return true;
        }
        if (!deadline) {
            Changed().wait(lock);
        } else if (Changed().wait_until(lock, *deadline) == std::cv_status::timeout) {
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
    auto sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam});
    std::unique_lock lock(Lock());
    if (!g_backend || !IsWindow(window)) {
        return 0;
    }
    g_sent.push_back(sent);
    Changed().notify_all();
    // The GUI thread answers in its event loop or, while it waits for a worker, in that wait.
    g_backend->Queue(AnswerSentMessages);
    Changed().wait(lock, [&] { return sent->answered; });
    return sent->result;
}

void InstallDispatchBackend(DispatchBackend* backend) {
    std::lock_guard lock(Lock());
    g_backend = backend;
    g_guiThread = std::this_thread::get_id();
    if (!backend) {
        for (auto& sent : g_sent) {
            sent->answered = true;
        }
        g_sent.clear();
        Changed().notify_all();
    }
}

} // namespace qm
