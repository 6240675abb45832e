/*
 * Copies the current values of a capture device's picture controls out, and writes kept values
 * back onto a device.
 */
#include "imaging/device_controls.h"

#include "platform/capture/capture_device.h"

std::vector<CDeviceControlSetting> ReadDeviceControls(CCaptureDevice& device) {
    std::vector<CDeviceControlSetting> controls;
    for (const CCaptureDeviceControl& control : device.EnumControls()) {
        int value = 0;
        // A control whose value cannot be read is left out of the result rather than kept as 0.
        if (device.GetControl(control.id, value)) {
            controls.push_back({control.id, value});
        }
    }
    return controls;
}

void ApplyDeviceControls(CCaptureDevice& device, const std::vector<CDeviceControlSetting>& kept) {
    for (const CDeviceControlSetting& control : kept) {
        device.SetControl(control.id, control.value);
    }
}
