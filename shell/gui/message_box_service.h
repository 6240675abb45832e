#pragma once

#include "platform/dispatch.h"
#include "platform/win_types.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Answers qm::MessageBox from any thread: on the GUI thread the box shows at once; a worker's box
// is sent to this service and waits until the user answered (a wait of the GUI thread answers it
// meanwhile). Once the service is gone, for instance while the program shuts down, a worker's
// question is answered 0, which is no button: callers take it as Cancel. Notices (qm::ShowNotice)
// are queued and shown later on the GUI thread; their callers never wait.
class CMessageBoxService : private qm::MessageTarget {
public:
    using ShowFunction = std::function<int(const std::string& text, UINT style)>;

    // Made on the GUI thread; show runs there.
    explicit CMessageBoxService(ShowFunction show);
    CMessageBoxService(const CMessageBoxService&) = delete;
    CMessageBoxService& operator=(const CMessageBoxService&) = delete;

    // For UserServices::messageBox; holds only this service's handle, never the object.
    ShowFunction BoxFunction() const;
    // For UserServices::notice; holds the handle and the queue, never the object.
    std::function<void(const std::string& text)> NoticeFunction() const;

private:
    struct NoticeQueue {
        std::mutex mutex;
        std::deque<std::string> texts;
    };

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowNotices();

    ShowFunction m_show;
    std::shared_ptr<NoticeQueue> m_notices = std::make_shared<NoticeQueue>();
    qm::WindowHandle m_handle{*this};
};
