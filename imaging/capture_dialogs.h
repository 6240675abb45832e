#pragma once

#include "platform/dispatch.h"

#include <string>

class CCaptureDevice;

// What the format dialog edits: the size and the frame rate (0: the device's own).
struct CCaptureFormatChoice {
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
};

// What the tuner dialog edits: the channel plan (its name) and the channel.
struct CCaptureTunerChoice {
    std::string plan;
    int channel = -1;
};

// The device sources' own dialogs are windows, which this layer cannot make: the program
// installs them at start-up. Each runs modal on the GUI thread and answers TRUE on OK.
class CCaptureDialogs {
public:
    virtual ~CCaptureDialogs() = default;
    virtual BOOL ShowFormatDialog(HWND owner, CCaptureDevice& device,
                                  CCaptureFormatChoice& choice) = 0;
    // Changes the device's controls while it shows, so the picture answers at once; Cancel puts
    // them back. With an input choice it also offers the device's inputs.
    virtual BOOL ShowControlsDialog(HWND owner, CCaptureDevice& device, bool inputChoice) = 0;
    virtual BOOL ShowTunerDialog(HWND owner, CCaptureDevice& device,
                                 CCaptureTunerChoice& choice) = 0;
};

// Null while none are installed; the dialogs then do not show.
CCaptureDialogs* GetCaptureDialogs();
void SetCaptureDialogs(CCaptureDialogs* dialogs);
