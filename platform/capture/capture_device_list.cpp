/*
 * Lists the capture devices a user can pick and makes a device object from a chosen entry. The
 * test pattern is always listed first with an empty path, and MakeCaptureDevice uses that empty
 * path to tell it apart from the V4L2 nodes, each of which carries its node path.
 */
#include "platform/capture/capture_device_list.h"

#include "platform/capture/test_pattern_device.h"
#include "platform/capture/v4l2_device.h"
#include "platform/capture/v4l2_io.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kTestPatternVersion = "1.0";

// Drivers pad their names with blanks; lists show them without.
std::string Trim(const std::string& text) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto begin = std::find_if(text.begin(), text.end(), notSpace);
    auto end = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    // Text that is all blanks, or empty, leaves begin at or past end, so the result is empty; "
    // Cam  " gives "Cam".
    return begin < end ? std::string(begin, end) : std::string();
}

} // namespace

std::vector<CCaptureDeviceInfo> ListCaptureDevices() {
    std::vector<CCaptureDeviceInfo> devices;
    devices.push_back({kTestPatternDeviceName, "builtin", kTestPatternVersion, ""});
    CV4l2Io& io = GetV4l2Io();
    for (const std::string& path : io.ListNodes()) {
        CV4l2Identity identity;
        // Nodes that Identify rejects are left out of the list.
        if (CV4l2Device::Identify(io, path, identity)) {
            devices.push_back({Trim(identity.card), identity.busInfo, identity.version, path});
        }
    }
    return devices;
}

std::unique_ptr<CCaptureDevice> MakeCaptureDevice(const CCaptureDeviceInfo& info) {
    if (info.path.empty()) {
        return std::make_unique<CTestPatternDevice>();
    }
    return std::make_unique<CV4l2Device>(info.path, GetV4l2Io());
}
