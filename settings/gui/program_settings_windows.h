#pragma once

#include "shell/gui/settings_windows.h"

// How the program's windows open the settings windows and the update dialog: the camera
// settings sheet, the module settings window, the program settings sheet (which reloads the
// tray settings and restarts the web server as its pages change them).
SettingsWindows ProgramSettingsWindows();
