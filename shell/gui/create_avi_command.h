#pragma once

#include <string>
#include <vector>

class wxWindow;

// The Create AVI command of the camera's image views: the chosen pictures, in the camera's order,
// become a video at one picture per motion check period. With none chosen the user is told how
// to choose; a handful is first confirmed.
void RunCreateAviCommand(wxWindow* parent, std::vector<std::string> picturePaths,
                         int motionCheckPeriodMs);

// Tests name the video file instead of the save dialog; empty puts the dialog back.
void SetCreateAviTarget(std::string path);
