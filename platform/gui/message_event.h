#pragma once

#include "platform/dispatch.h"

#include <wx/event.h>
#include <wx/window.h>

// Windows receive the programs' UM_* messages as one event type whose id is the message number,
// so an event table routes each message to the virtual member that handles it:
//
//     wxBEGIN_EVENT_TABLE(CCaptureWnd, wxWindow)
//         EVT_USER_MESSAGE(UM_NEWFRAME, CCaptureWnd::OnNewFrame)
//     wxEND_EVENT_TABLE()
//
// with LRESULT CCaptureWnd::OnNewFrame(WPARAM, LPARAM); a derived window overrides the virtual.

namespace qm::gui {

class MessageEvent : public wxEvent {
public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam);

    UINT GetMessage() const { return static_cast<UINT>(GetId()); }
    WPARAM GetWParam() const { return m_wParam; }
    LPARAM GetLParam() const { return m_lParam; }
    LRESULT GetResult() const { return m_result; }
    void SetResult(LRESULT result) { m_result = result; }

    wxEvent* Clone() const override { return new MessageEvent(*this); }

private:
    WPARAM m_wParam;
    LPARAM m_lParam;
    LRESULT m_result = 0;
};

wxDECLARE_EVENT(qmEVT_USER_MESSAGE, MessageEvent);

// Calls a window's LRESULT (WPARAM, LPARAM) member from an event-table entry.
template <class Window> class MessageHandler : public wxEventFunctor {
public:
    using Method = LRESULT (Window::*)(WPARAM, LPARAM);
    explicit MessageHandler(Method method) : m_method(method) {}

    void operator()(wxEvtHandler* handler, wxEvent& event) override {
        auto& message = static_cast<MessageEvent&>(event);
        Window* window = static_cast<Window*>(handler);
        message.SetResult((window->*m_method)(message.GetWParam(), message.GetLParam()));
    }

    bool IsMatching(const wxEventFunctor& functor) const override {
        auto* other = dynamic_cast<const MessageHandler*>(&functor);
        return other && other->m_method == m_method;
    }

private:
    Method m_method;
};

template <class Window>
wxEventFunctor* NewMessageHandler(LRESULT (Window::*method)(WPARAM, LPARAM)) {
    return new MessageHandler<Window>(method);
}

// Gives a window a handle under which any thread can post or send it messages; they arrive as
// MessageEvents through the window's event handlers. Make it a member of the window, so that
// the handle goes before the window does.
class WindowMessageTarget : public MessageTarget {
public:
    explicit WindowMessageTarget(wxWindow& window);

    HWND GetSafeHwnd() const { return m_handle.Get(); }
    void Release() { m_handle.Release(); }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    wxWindow& m_window;
    WindowHandle m_handle;
};

} // namespace qm::gui

#define EVT_USER_MESSAGE(message, method)                                                          \
    wxEventTableEntry(qm::gui::qmEVT_USER_MESSAGE, message, wxID_ANY,                              \
                      qm::gui::NewMessageHandler(&method), nullptr),
