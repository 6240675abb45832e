/*
 * Pairs each queued copy with one posted wake-up, so each wake-up handled on the GUI thread takes
 * the oldest pending buffer; the window is called outside the mutex.
 */
#include "engine/kestra_relay.h"

CKestraRelay::CKestraRelay(HWND window)
    : m_window(window), m_notifyWnd{this, &CKestraRelay::OnLibraryMessage}, m_handle(*this) {}

void CKestraRelay::OnLibraryMessage(void* context, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam is the byte count; empty buffers and other messages are dropped unqueued.
    if (message != UM_AUDIODATA || lParam <= 0) {
        return;
    }
    auto* relay = static_cast<CKestraRelay*>(context);
    const auto* data = reinterpret_cast<const BYTE*>(wParam);
    {
        std::lock_guard lock(relay->m_mutex);
        relay->m_pending.emplace_back(data, data + lParam);
    }
    qm::PostMessage(relay->m_handle.Get(), UM_AUDIODATA);
}

LRESULT CKestraRelay::OnMessage(UINT message, WPARAM, LPARAM) {
    if (message != UM_AUDIODATA) {
        return 0;
    }
    std::vector<BYTE> buffer;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.empty()) {
            return 0;
        }
        buffer = std::move(m_pending.front());
        m_pending.pop_front();
    }
    // buffer is freed on return, so wParam's pointer holds only during the window's handling.
    return qm::SendMessage(m_window, UM_AUDIODATA, reinterpret_cast<WPARAM>(buffer.data()),
                           static_cast<LPARAM>(buffer.size()));
}
