/*
 * Holds the main frame's window handle in one atomic, so any thread can set it, read it, and send
 * status text to it.
 */
#include "engine/status_text.h"

#include <atomic>

namespace {

std::atomic<HWND> g_statusWindow{nullptr};

} // namespace

void SetStatusWindow(HWND window) {
    g_statusWindow.store(window);
}

HWND GetStatusWindow() {
    return g_statusWindow.load();
}

void SendStatusText(const std::string& text) {
    if (HWND window = g_statusWindow.load()) {
        qm::SendMessage(window, UM_SETSTATUSTEXT, reinterpret_cast<WPARAM>(&text));
    }
}
