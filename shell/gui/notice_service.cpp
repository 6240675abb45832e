/*
 * Notices from any thread go into a mutex-guarded queue that the function from NoticeFunction
 * shares with the service, followed by a UM_SHOWNOTICE message posted to the service's handle. On
 * the GUI thread, OnMessage drains that queue into the board and logs each notice the board takes
 * as new. It then shows the window unless the service is still held. Release ends the hold, and
 * ShowAgain shows and activates the window. The window is made on its first show, and its closed
 * callback tells the board.
 */
#include "shell/gui/notice_service.h"

#include "platform/window_messages.h"
#include "shell/gui/notice_window.h"

#include <algorithm>
#include <ctime>

namespace {

// Set by each construction; the destructor clears it only while it still points at that object.
CNoticeService* g_service = nullptr;

} // namespace

CNoticeService* CNoticeService::Get() {
    return g_service;
}

CNoticeService::CNoticeService(LogFunction log, ParentFunction parent)
    : m_log(std::move(log)), m_parent(std::move(parent)) {
    g_service = this;
}

CNoticeService::~CNoticeService() {
    if (g_service == this) {
        g_service = nullptr;
    }
    m_handle.Release();
    if (m_window) {
        m_window->Destroy();
    }
}

std::function<void(const qm::Notice& notice)> CNoticeService::NoticeFunction() const {
    const HWND service = m_handle.Get();
    // The lambda shares ownership of the queue, so pushing stays valid while any copy of the
    // function lives.
    std::shared_ptr<Queue> queue = m_queue;
    return [service, queue](const qm::Notice& notice) {
        {
            std::lock_guard lock(queue->mutex);
            queue->notices.push_back(notice);
        }
        qm::PostMessage(service, UM_SHOWNOTICE);
    };
}

LRESULT CNoticeService::OnMessage(UINT message, WPARAM, LPARAM) {
    if (message == UM_SHOWNOTICE) {
        TakeQueued();
    }
    return 0;
}

// A repeat of a notice on screen is counted, not logged again: a failure met at every frame
// would otherwise fill the log with one line.
void CNoticeService::TakeQueued() {
    std::deque<qm::Notice> notices;
    {
        std::lock_guard lock(m_queue->mutex);
        // The whole batch is taken under the lock, and board and log work run after it is
        // released.
        notices.swap(m_queue->notices);
    }
    if (notices.empty()) {
        // A message whose batch an earlier Release or ShowAgain already took finds the queue empty
        // and shows nothing.
        return;
    }
    for (const qm::Notice& notice : notices) {
        if (m_board.Add(notice, std::time(nullptr)) && m_log) {
            std::string line = notice.text;
            std::replace(line.begin(), line.end(), '\n', ' ');
            m_log(line);
        }
    }
    // Remembers entries that arrived while held, so Release still shows them.
    m_unshown = true;
    if (!m_held) {
        Show(false);
    }
}

void CNoticeService::Release() {
    m_held = false;
    TakeQueued();
    if (m_unshown) {
        Show(false);
    }
}

void CNoticeService::ShowAgain() {
    TakeQueued();
    Show(true);
}

void CNoticeService::Show(bool activate) {
    if (!m_window) {
        // The parent is asked only when a window is made; the weak reference turns null if that
        // window is destroyed, and a new one is then made.
        m_window = new CNoticeWindow(m_parent ? m_parent() : nullptr, [this] { m_board.Closed(); });
    }
    m_unshown = false;
    m_window->ShowEntries(m_board.Entries(), activate);
}
