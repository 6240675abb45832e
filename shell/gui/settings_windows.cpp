/*
 * Holds one process-wide SettingsWindows; installing replaces it whole, and reading returns a
 * reference.
 */
#include "shell/gui/settings_windows.h"

namespace {

SettingsWindows g_windows;

} // namespace

void InstallSettingsWindows(SettingsWindows windows) {
    g_windows = std::move(windows);
}

const SettingsWindows& GetSettingsWindows() {
    return g_windows;
}
