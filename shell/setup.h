#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Where the program is installed: its folder (with a trailing separator) and its program file.
struct SetupLocation {
    std::string programFolder;
    std::string programFile;
};

// "/install": registers the uninstall entry, makes the menu entries on a first installation or
// after a move, applies regUpdate (the "[RegUpdate]" section of "info.ini"), records "SetupPath"
// under the program key (qm::GetProfileKey), removes what older versions left behind and
// registers the ".qlm" type with the desktop. Failures of single steps are ignored.
void InstallProgram(const SetupLocation& location, const std::string& appTitle,
                    const std::function<void()>& regUpdate);

// Registers the ".qlm" type with the desktop, as every start of the program does; an unchanged
// registration is left as it is.
void RegisterCameraFileType();

// "/deinstall": removes the settings of both programs, the menu and autostart entries, the
// ".qlm" type and the program's own files, then starts the removal of the program file. Camera
// files, image folders and the error log stay. The program ends afterwards.
void UninstallProgram(const SetupLocation& location, const std::string& appTitle);

// Starts a script that removes programFile once process waitFor has ended, then its folder
// when that is empty, then itself. Non-zero when the script was started.
int StartSelfRemoval(const std::string& programFile, pid_t waitFor);
