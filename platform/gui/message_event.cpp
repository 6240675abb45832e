/*
 * Wraps each message that reaches the handle in a MessageEvent whose id is the message number,
 * runs it through the window's handlers and returns the stored result, or 0 when none set one.
 */
#include "platform/gui/message_event.h"

namespace qm::gui {

wxDEFINE_EVENT(qmEVT_USER_MESSAGE, MessageEvent);

MessageEvent::MessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : wxEvent(static_cast<int>(message), qmEVT_USER_MESSAGE), m_wParam(wParam), m_lParam(lParam) {}

WindowMessageTarget::WindowMessageTarget(wxWindow& window) : m_window(window), m_handle(*this) {}

LRESULT WindowMessageTarget::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    MessageEvent event(message, wParam, lParam);
    event.SetEventObject(&m_window);
    m_window.ProcessWindowEvent(event);
    return event.GetResult();
}

} // namespace qm::gui
