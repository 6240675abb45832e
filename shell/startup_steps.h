#pragma once

#include <functional>
#include <string>

namespace qm {

// One step of the program's start-up or shut-down that reaches beyond its own windows and state:
// the install switches (which rewrite the desktop and may remove the program's folder), the
// sound library, the splash time, the camera files, the services every layer uses, the dial-up
// line. It returns whether it worked.
using StartupStep = std::function<bool()>;
// Runs the step named `name` and returns its result. The program installs none, so each step
// just runs; a test installs one that follows the order, and leaves out what would uninstall the
// test itself or make it wait.
using StartupStepRunner = std::function<bool(const std::string& name, const StartupStep& step)>;

// An empty runner puts the plain one back.
void InstallStartupStepRunner(StartupStepRunner runner);
bool RunStartupStep(const std::string& name, const StartupStep& step);

} // namespace qm
