#pragma once

#include "platform/dispatch.h"
#include "platform/win_types.h"

#include <functional>
#include <string>

// Answers qm::MessageBox from any thread: on the GUI thread the box shows at once; a worker's box
// is sent to this service and waits until the user answered (a wait of the GUI thread answers it
// meanwhile). Once the service is gone, for instance while the program shuts down, a worker's
// question is answered 0, which is no button: callers take it as Cancel. Notices, which nobody
// answers, are CNoticeService's.
class CMessageBoxService : private qm::MessageTarget {
public:
    using ShowFunction = std::function<int(const std::string& text, UINT style)>;

    // Made on the GUI thread; show runs there.
    explicit CMessageBoxService(ShowFunction show);
    CMessageBoxService(const CMessageBoxService&) = delete;
    CMessageBoxService& operator=(const CMessageBoxService&) = delete;

    // For UserServices::messageBox; holds only this service's handle, never the object.
    ShowFunction BoxFunction() const;

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    ShowFunction m_show;
    qm::WindowHandle m_handle{*this};
};
