#pragma once

#include "platform/dispatch_wait.h"

#include <functional>
#include <string>

class wxWindow;

// A settings page's test (dial-in, sending, hang-up) off the GUI thread: a silent server or a
// slow dial must not hold every camera and the web server for the transports' time-outs. The
// page's window (its whole sheet) takes no input meanwhile, and the result reaches the page on
// the GUI thread. The page's destruction waits for a running test, and a result that arrives
// after it is dropped with the page's pending events.
class CPageTestRun {
public:
    explicit CPageTestRun(wxWindow* page);
    ~CPageTestRun();
    CPageTestRun(const CPageTestRun&) = delete;
    CPageTestRun& operator=(const CPageTestRun&) = delete;

    // False, and nothing started, while a test runs.
    bool Start(std::function<std::string()> work, std::function<void(const std::string&)> done);
    bool IsRunning() const { return m_running; }
    // Waits for the running test's work; its result is still delivered later.
    void Join() { m_worker.Join(); }

private:
    wxWindow* m_page;
    qm::WorkerThread m_worker;
    bool m_running = false; // GUI thread only
};
