#pragma once

#include "platform/dispatch.h"
#include "platform/user_services.h"
#include "shell/notice_board.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <wx/weakref.h>

class CNoticeWindow;
class wxWindow;

// Answers qm::ShowNotice from any thread: the caller goes on at once; the notice is written to
// the error log and shown in the notice window on the GUI thread, where a repeat of one still on
// screen is counted in it. Until Release the notices are kept back, so that nothing the start-up
// tells of comes before the start-up has finished.
class CNoticeService : private qm::MessageTarget {
public:
    using LogFunction = std::function<void(const std::string& line)>;
    using ParentFunction = std::function<wxWindow*()>;

    // The service of the running program, if there is one (the main frame's menu shows its
    // notices again).
    static CNoticeService* Get();

    // Made on the GUI thread. log: where each new notice is written; parent: the window the
    // notice window belongs to, asked when it is first shown.
    CNoticeService(LogFunction log, ParentFunction parent);
    ~CNoticeService();
    CNoticeService(const CNoticeService&) = delete;
    CNoticeService& operator=(const CNoticeService&) = delete;

    // For UserServices::notice; holds the handle and the queue, never the object.
    std::function<void(const qm::Notice& notice)> NoticeFunction() const;

    // The start-up is over: what it told of shows now, and later notices at once.
    void Release();
    // The user asks to read the last notices again.
    void ShowAgain();

    const CNoticeBoard& Board() const { return m_board; }
    CNoticeWindow* Window() const { return m_window.get(); }

private:
    struct Queue {
        std::mutex mutex;
        std::deque<qm::Notice> notices;
    };

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void TakeQueued();
    void Show(bool activate);

    LogFunction m_log;
    ParentFunction m_parent;
    CNoticeBoard m_board;
    bool m_held = true;
    bool m_unshown = false;
    wxWeakRef<CNoticeWindow> m_window;
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    qm::WindowHandle m_handle{*this};
};
