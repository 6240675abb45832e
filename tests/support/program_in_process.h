#pragma once

#include "shell/gui/main_frame.h"
#include "shell/gui/quillmere_app.h"

#include <memory>
#include <string>
#include <vector>
#include <wx/app.h>

namespace qm::test {

// The program's own start-up and shut-down inside the test process, as its main runs them, in an
// application of its own. Each application keeps the id of the idle source it added: the waiting
// events run before either takes the other's place, or the one left would never add one again.
class ProgramInProcess {
public:
    ProgramInProcess() = default;
    ~ProgramInProcess() { End(); }
    ProgramInProcess(const ProgramInProcess&) = delete;
    ProgramInProcess& operator=(const ProgramInProcess&) = delete;

    // The start-up with the given command line.
    BOOL Start(const std::vector<std::string>& arguments) {
        wxYield();
        m_previousApp = wxApp::GetInstance();
        m_app = std::make_unique<CQuillmereApp>();
        wxApp::SetInstance(m_app.get());
        m_arguments = {"quillmere"};
        m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
        m_argv.clear();
        for (std::string& argument : m_arguments) {
            m_argv.push_back(argument.data());
        }
        m_argv.push_back(nullptr);
        m_app->argc = static_cast<int>(m_arguments.size());
        m_app->argv.Init(m_app->argc, m_argv.data());
        return m_app->InitInstance();
    }

    bool IsStarted() const { return m_app != nullptr; }
    CQuillmereApp& App() { return *m_app; }

    // After the main window has closed: the program ends as after its last window.
    void Exit() {
        m_app->ProcessIdle();
        m_app->ExitInstance();
    }

    void End() {
        if (m_app) {
            wxYield();
            m_app.reset();
            wxApp::SetInstance(m_previousApp);
        }
    }

private:
    std::unique_ptr<CQuillmereApp> m_app;
    wxAppConsole* m_previousApp = nullptr;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
};

} // namespace qm::test
