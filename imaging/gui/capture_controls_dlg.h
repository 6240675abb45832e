#pragma once

#include "platform/capture/capture_device.h"

#include <utility>
#include <vector>
#include <wx/dialog.h>

class wxChoice;
class wxCommandEvent;
class wxSlider;

// The picture controls of a device (brightness, contrast, ...) as sliders that change the
// device at once, so the next frame shows the change; with an input choice also the device's
// inputs. Cancel puts back every value the dialog found.
class CCaptureControlsDlg : public wxDialog {
public:
    CCaptureControlsDlg(wxWindow* owner, CCaptureDevice& device, bool inputChoice);

    // The slider of a control; null when the device has no such control.
    wxSlider* GetSlider(std::uint32_t id) const;
    wxChoice* GetInputChoice() const { return m_input; }
    // As the user moving a slider would.
    void MoveSlider(std::uint32_t id, int value);
    // Puts back what the dialog found (what Cancel does).
    void Restore();

private:
    void OnSlider(wxCommandEvent& event);
    void OnInput(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CCaptureDevice& m_device;
    std::vector<std::pair<CCaptureDeviceControl, wxSlider*>> m_controls;
    std::vector<std::pair<std::uint32_t, int>> m_original;
    wxChoice* m_input = nullptr;
    int m_originalInput = -1;
};
