#include "platform/gui/wx_dispatch.h"

namespace qm::gui {

WxDispatch::WxDispatch() : m_app(wxTheApp) {
    InstallDispatchBackend(this);
}

WxDispatch::~WxDispatch() {
    InstallDispatchBackend(nullptr);
}

// wxEvtHandler::CallAfter may be called from any thread; it wakes the event loop.
void WxDispatch::Queue(std::function<void()> task) {
    m_app->CallAfter(std::move(task));
}

} // namespace qm::gui
