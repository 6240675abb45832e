#pragma once

#include "shell/command_line.h"

#include <functional>
#include <string>
#include <vector>

// Which cameras the program opens at start-up, kept in the program key: "Open%d" (and the
// window places "Pos%d") of the previous run, "AutoStart%d" for a start with "/a", and the
// most recent file. The application supplies the opening itself.
struct CStartupCameraActions {
    // Opens a camera file; true when it opened.
    std::function<bool(const std::string& path)> openCamera;
    // Makes a new camera; true when it was made.
    std::function<bool()> newCamera;
};

// Reopens the previous run's cameras, or the start list with "/a", or the most recent file,
// then opens the named file or makes a new camera when nothing else was opened. A reopened
// camera's stored window place is removed unused: camera windows are tabs without a place. False
// when the last step, opening the named file or making a new camera, fails (the program then ends).
// A named or reopened camera whose file is missing is told, kept and watched (CamerasAwaited): the
// program runs without it until the file is back.
bool OpenStartupCameras(const CCommandLine& commandLine, const CStartupCameraActions& actions);

// The steps one by one, each true when it opened a camera (so no new one is made). A camera of
// the previous run that did not open stays in the list: one that is there (damaged, too large,
// unreadable) is tried again at the next start, once it is mended; one whose file is missing is
// awaited, which counts as opened.
bool ReopenPreviousCameras(const CStartupCameraActions& actions);
// The cameras that did not open at this start, awaited ones among them: the close records them
// again after the open cameras.
const std::vector<std::string>& CamerasToTryAgain();
// The cameras whose file was missing at the start and has not come back yet.
const std::vector<std::string>& CamerasAwaited();
// Opens each awaited camera whose file is there again; the program calls it now and then.
void OpenCamerasThatAreBack(const std::function<bool(const std::string& path)>& openCamera);
bool OpenStartListCameras(const CStartupCameraActions& actions);
bool OpenMostRecentCamera(const CStartupCameraActions& actions);
