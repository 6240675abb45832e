#pragma once

#include "platform/dispatch.h"

#include <wx/app.h>

namespace qm::gui {

// The programs' back end: posted messages and the answering of sent ones run in the wx event
// loop. Create it on the GUI thread after the application object exists, and destroy it before.
class WxDispatch : public DispatchBackend {
public:
    WxDispatch();
    ~WxDispatch() override;
    WxDispatch(const WxDispatch&) = delete;
    WxDispatch& operator=(const WxDispatch&) = delete;

    void Queue(std::function<void()> task) override;

private:
    wxAppConsole* m_app;
};

} // namespace qm::gui
