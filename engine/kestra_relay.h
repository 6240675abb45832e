#pragma once

#include "platform/dispatch.h"
#include "platform/kestra/kestra.h"

#include <deque>
#include <mutex>
#include <vector>

// Carries the sound library's buffers from its capture thread to the notify window. Each buffer
// is copied and queued, and the relay's own handle is posted a wake-up; on the GUI thread the
// buffer is handed to the window with UM_AUDIODATA. Closing a capture destroys its relay, and
// with its handle gone, wake-ups still queued find no window and their buffers go with it.
class CKestraRelay : public qm::MessageTarget {
public:
    // Create and destroy on the GUI thread.
    explicit CKestraRelay(HWND window);
    CKestraRelay(const CKestraRelay&) = delete;
    CKestraRelay& operator=(const CKestraRelay&) = delete;
    virtual ~CKestraRelay() = default;

    // What the library is given in place of the window.
    const KestraNotifyWnd* NotifyWnd() const { return &m_notifyWnd; }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static void OnLibraryMessage(void* context, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window;
    KestraNotifyWnd m_notifyWnd;
    std::mutex m_mutex;
    std::deque<std::vector<BYTE>> m_pending;
    qm::WindowHandle m_handle;
};
