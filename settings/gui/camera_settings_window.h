#pragma once

class CQuillmereDoc;
class wxWindow;

// Runs the camera settings sheet for a camera, modally, on a page (its index). A source or
// orientation that was tried in the sheet and not applied is put back, and the camera window is
// bound to the camera's own settings again before the sheet and its copy go.
void RunCameraSettings(CQuillmereDoc& doc, wxWindow* parent, int firstPage = 0);
