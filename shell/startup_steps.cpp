/*
 * Holds one replaceable step runner: each named step goes to it when one is installed, and
 * otherwise the step runs itself.
 */
#include "shell/startup_steps.h"

#include "platform/installed_hook.h"

namespace qm {
namespace {

InstalledHook<StartupStepRunner> g_runner;

} // namespace

void InstallStartupStepRunner(StartupStepRunner runner) {
    g_runner.Install(std::move(runner));
}

bool RunStartupStep(const std::string& name, const StartupStep& step) {
    if (const StartupStepRunner runner = g_runner.Get()) {
        return runner(name, step);
    }
    return step();
}

} // namespace qm
