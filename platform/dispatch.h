#pragma once

#include "platform/win_types.h"

#include <functional>

// Windows talk to worker threads, and workers to windows, by numbered messages carrying two
// parameters, as the programs' UM_* messages expect. One GUI thread owns every window; any thread
// may post to a window or send to it and wait for the answer. A window is known by its handle,
// which stays unique for the life of the process, so a message that arrives after its window was
// destroyed finds no window and is dropped instead of reaching freed memory.

// Like the other Windows types, the window handle lives in the global namespace.
struct WindowHandleTag;
using HWND = const WindowHandleTag*;

namespace qm {

// What receives messages: the wx back end adapts windows to it; tests use plain objects.
class MessageTarget {
public:
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageTarget() = default;
};

// Gives a target a handle for as long as this object lives (or until Release). Create and
// release on the GUI thread. A window that waits for its workers while it is being destroyed
// releases its handle first: while it waits it answers sent messages, and none may reach it.
class WindowHandle {
public:
    explicit WindowHandle(MessageTarget& target);
    ~WindowHandle();
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;

    HWND Get() const { return m_hWnd; }
    void Release();

private:
    HWND m_hWnd;
};

// TRUE while the handle belongs to a live target.
BOOL IsWindow(HWND window);

// Queues the message for the GUI thread; FALSE when there is no such window or no back end.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Delivers the message on the GUI thread and returns the target's answer: at once when called on
// the GUI thread, otherwise after the GUI thread has answered it. 0 when there is no such window
// (also when it goes away before its turn) or no back end.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

bool IsGuiThread();

// How posted work reaches the GUI thread: the programs install the wx event loop, tests a plain
// queue. Queue is called from any thread and runs the task later on the GUI thread.
class DispatchBackend {
public:
    virtual ~DispatchBackend() = default;
    virtual void Queue(std::function<void()> task) = 0;
};

// The calling thread becomes the GUI thread. Uninstalling (null) answers every send still waiting
// with 0, so no worker stays blocked on a GUI that has gone. The back end must outlive its use.
void InstallDispatchBackend(DispatchBackend* backend);

} // namespace qm
