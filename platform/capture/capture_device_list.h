#pragma once

#include "platform/capture/capture_device.h"

#include <memory>
#include <string>
#include <vector>

// A device as the lists show it, its name trimmed of blanks. The test pattern has no node path.
struct CCaptureDeviceInfo {
    std::string name;
    std::string busInfo;
    std::string version;
    std::string path;
};

// The built-in test pattern first, then the V4L2 nodes that stream video capture, by number.
std::vector<CCaptureDeviceInfo> ListCaptureDevices();

std::unique_ptr<CCaptureDevice> MakeCaptureDevice(const CCaptureDeviceInfo& info);
