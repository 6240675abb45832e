#include "support/private_display.h"

#include "platform/child_process.h"
#include "support/program_process.h"

#include <chrono>
#include <cstdlib>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qm::test {
namespace {

using namespace std::chrono_literals;

std::string RootProperties(const char* name = nullptr) {
    std::vector<std::string> arguments = {"xprop", "-root"};
    if (name) {
        arguments.push_back(name);
    }
    const ChildOutcome outcome = RunChildProcess(arguments, "", 10s);
    return outcome.ExitedWith(0) ? outcome.output : std::string();
}

bool HasWindowManager() {
    return RootProperties("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
}

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

// Xvfb picks a free display number itself and prints it as its first line, as a peer prints
// its port.
PrivateDisplay::PrivateDisplay(bool windowManager)
    : m_sharedDisplay(Environment("DISPLAY")),
      m_server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                "tcp", "-noreset"}) {
    setenv("DISPLAY", (":" + std::to_string(m_server.Port())).c_str(), 1);
    // A server that did not start leaves no number to tell: its display must answer.
    if (m_server.Pid() <= 0 || RootProperties().empty()) {
        return;
    }
    if (!windowManager) {
        m_ready = true;
        return;
    }
    char* argv[] = {const_cast<char*>("openbox"), nullptr};
    if (posix_spawnp(&m_windowManager, "openbox", nullptr, nullptr, argv, environ) != 0) {
        m_windowManager = -1;
        return;
    }
    m_ready = WaitFor(HasWindowManager, 60s);
}

PrivateDisplay::~PrivateDisplay() {
    if (m_windowManager > 0) {
        kill(m_windowManager, SIGTERM);
        waitpid(m_windowManager, nullptr, 0);
    }
    if (m_sharedDisplay) {
        setenv("DISPLAY", m_sharedDisplay->c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

} // namespace qm::test
