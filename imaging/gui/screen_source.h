#pragma once

#include "imaging/image_source.h"

#include <string>
#include <vector>

// Makes a camera of the screen: each frame request copies the whole primary display, scaled
// down by a whole divisor (the camera's device name as decimal text), into the window's current
// frame at once. Needs an X11 display.
class CScreenSource : public CImageSource {
public:
    using CImageSource::CImageSource;

    int GetMaxInterval() override;
    int GetType() override;
    BOOL Open() override;
    BOOL Resume() override;
    CImage* RequestFrame(CImageSourceClient* client) override;

    static BOOL EnumDevices(std::vector<std::string>& names);
    // The number the device name begins with; 2 when there is none or it is below 1.
    static int GetDivisor(const std::string& deviceName);
};
