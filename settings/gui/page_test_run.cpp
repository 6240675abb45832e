/*
 * Runs a page's test work on a worker thread while the page's top-level window is disabled, and
 * hands the result back on the GUI thread.
 */
#include "settings/gui/page_test_run.h"

#include <wx/toplevel.h>
#include <wx/window.h>

CPageTestRun::CPageTestRun(wxWindow* page) : m_page(page) {}

CPageTestRun::~CPageTestRun() {
    m_worker.Join();
}

bool CPageTestRun::Start(std::function<std::string()> work,
                         std::function<void(const std::string&)> done) {
    if (m_running) {
        return false;
    }
    m_running = true;
    wxWindow* top = wxGetTopLevelParent(m_page);
    top->Disable();
    m_worker.Start([this, top, work = std::move(work), done = std::move(done)] {
        std::string result = work();
        m_page->CallAfter([this, top, done, result] {
            // The worker is joined before m_running is cleared, so a Start the cleared flag allows
            // finds the worker finished.
            m_worker.Join();
            m_running = false;
            top->Enable();
            done(result);
        });
    });
    return true;
}
