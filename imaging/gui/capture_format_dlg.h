#pragma once

#include "imaging/capture_dialogs.h"
#include "platform/capture/capture_device.h"

#include <vector>
#include <wx/dialog.h>

class wxChoice;
class wxSpinCtrlDouble;

// The format dialog of the device sources: a size the device offers and the frame rate.
class CCaptureFormatDlg : public wxDialog {
public:
    CCaptureFormatDlg(wxWindow* owner, CCaptureDevice& device, const CCaptureFormatChoice& choice);

    CCaptureFormatChoice GetChoice() const;
    // Selects the offered size; false when the device does not offer it.
    bool SelectSize(int width, int height);
    void SetFramesPerSecond(double rate);

private:
    std::vector<CCaptureFrameSize> m_sizes;
    wxChoice* m_size = nullptr;
    wxSpinCtrlDouble* m_rate = nullptr;
};
