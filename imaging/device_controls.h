#pragma once

#include "imaging/image_source_settings.h"

#include <vector>

class CCaptureDevice;

// What the device's picture controls are set to now, to be kept in the camera's settings.
std::vector<CDeviceControlSetting> ReadDeviceControls(CCaptureDevice& device);
// Puts kept controls on a device just opened; one the device lacks or refuses is passed over.
void ApplyDeviceControls(CCaptureDevice& device, const std::vector<CDeviceControlSetting>& kept);
