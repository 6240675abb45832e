#include "shell/gui/message_box_service.h"

#include "platform/user_services.h"
#include "platform/window_messages.h"

CMessageBoxService::CMessageBoxService(ShowFunction show) : m_show(std::move(show)) {}

CMessageBoxService::ShowFunction CMessageBoxService::BoxFunction() const {
    const HWND service = m_handle.Get();
    return [service](const std::string& text, UINT style) {
        std::string copy = text;
        return static_cast<int>(
            qm::SendMessage(service, UM_MESSAGEBOX, style, reinterpret_cast<LPARAM>(&copy)));
    };
}

std::function<void(const std::string& text)> CMessageBoxService::NoticeFunction() const {
    const HWND service = m_handle.Get();
    std::shared_ptr<NoticeQueue> notices = m_notices;
    return [service, notices](const std::string& text) {
        {
            std::lock_guard lock(notices->mutex);
            notices->texts.push_back(text);
        }
        qm::PostMessage(service, UM_SHOWNOTICE);
    };
}

LRESULT CMessageBoxService::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_show) {
        return 0;
    }
    if (message == UM_SHOWNOTICE) {
        ShowNotices();
        return 0;
    }
    if (message != UM_MESSAGEBOX) {
        return 0;
    }
    return m_show(*reinterpret_cast<const std::string*>(lParam), static_cast<UINT>(wParam));
}

// One at a time: a notice that arrives while a box shows waits for the next post.
void CMessageBoxService::ShowNotices() {
    for (;;) {
        std::string text;
        {
            std::lock_guard lock(m_notices->mutex);
            if (m_notices->texts.empty()) {
                return;
            }
            text = std::move(m_notices->texts.front());
            m_notices->texts.pop_front();
        }
        m_show(text, qm::MB_OK | qm::MB_ICONEXCLAMATION);
    }
}
