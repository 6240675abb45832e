/*
 * Lets any thread ask the user through the GUI thread. BoxFunction's function sends UM_MESSAGEBOX
 * to the service's handle and waits, and OnMessage answers by running m_show with that text and
 * style.
 */
#include "shell/gui/message_box_service.h"

#include "platform/user_services.h"
#include "platform/window_messages.h"

CMessageBoxService::CMessageBoxService(ShowFunction show) : m_show(std::move(show)) {}

CMessageBoxService::ShowFunction CMessageBoxService::BoxFunction() const {
    const HWND service = m_handle.Get();
    return [service](const std::string& text, UINT style) {
        // The sent pointer refers to this local copy, which lives until the send returns.
        std::string copy = text;
        return static_cast<int>(
            qm::SendMessage(service, UM_MESSAGEBOX, style, reinterpret_cast<LPARAM>(&copy)));
    };
}

LRESULT CMessageBoxService::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_show) {
        return 0;
    }
    if (message != UM_MESSAGEBOX) {
        return 0;
    }
    // Both checks above answer 0, which is no button.
    return m_show(*reinterpret_cast<const std::string*>(lParam), static_cast<UINT>(wParam));
}
