#pragma once

#include "imaging/capture_dialogs.h"
#include "platform/capture/capture_device.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qm::test {

// Stands in for the device dialogs while it lives: each dialog lets the program run a while (as
// a modal dialog's event loop does), then reads the device it is given, as the real ones do,
// makes the changes set beforehand and answers OK.
class AnsweringDialogs : public CCaptureDialogs {
public:
    AnsweringDialogs() { SetCaptureDialogs(this); }
    ~AnsweringDialogs() override { SetCaptureDialogs(nullptr); }
    AnsweringDialogs(const AnsweringDialogs&) = delete;
    AnsweringDialogs& operator=(const AnsweringDialogs&) = delete;

    BOOL ShowFormatDialog(HWND, CCaptureDevice& device, CCaptureFormatChoice& choice) override {
        ++m_formatDialogs;
        WhileShown();
        device.EnumFormats();
        m_shownRate = choice.framesPerSecond;
        choice = m_format;
        return TRUE;
    }
    BOOL ShowControlsDialog(HWND, CCaptureDevice& device, bool inputChoice) override {
        ++m_controlsDialogs;
        WhileShown();
        device.EnumControls();
        for (const auto& [id, value] : m_controls) {
            device.SetControl(id, value);
        }
        if (inputChoice && m_input >= 0) {
            device.SetInput(m_input);
        }
        return TRUE;
    }
    BOOL ShowTunerDialog(HWND, CCaptureDevice&, CCaptureTunerChoice&) override { return TRUE; }

    void WhileShown() {
        if (m_whileShown) {
            m_whileShown();
        }
    }

    // What happens while a dialog shows, before it reads the device.
    std::function<void()> m_whileShown;
    CCaptureFormatChoice m_format;
    // What the controls dialog sets: control values, and the input when it offers inputs.
    std::vector<std::pair<std::uint32_t, int>> m_controls;
    int m_input = -1;
    int m_formatDialogs = 0;
    int m_controlsDialogs = 0;
    // The frame rate the format dialog was shown.
    double m_shownRate = -1;
};

} // namespace qm::test
