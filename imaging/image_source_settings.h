#pragma once

#include "platform/dispatch.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

// The numbers of the source types, as the camera file's "SourceType" keeps them.
constexpr int kNoSourceType = 0;
constexpr int kVfwSourceType = 1;
constexpr int kDeviceSourceType = 2; // DirectShow
constexpr int kUrlSourceType = 3;    // URL or file
constexpr int kScreenSourceType = 4;
constexpr int kLastSourceType = kScreenSourceType;

// A picture control of a capture device (brightness, contrast, ...) as a camera keeps it.
struct CDeviceControlSetting {
    std::uint32_t id = 0;
    int value = 0;

    bool operator==(const CDeviceControlSetting&) const = default;
};

// The part of a camera's capture settings that its image source reads: the device, its input
// and channel, the frame format, the rotation, and the window that watches the live values. The
// camera's full capture settings (CCaptureSettings) extend it.
struct CImageSourceSettings {
    // Driver or device name, the URL or file of a URL source, the screen source's divisor.
    std::string m_deviceName;
    std::string m_downloadUser;
    std::string m_downloadPassword; // clear text in memory
    // 0 none, 1 Video for Windows, 2 DirectShow, 3 URL or file, 4 screen.
    int m_sourceType = 0;
    int m_input = -1;   // the device's input (crossbar route), -1 none
    int m_channel = -1; // tuner channel, -1 none
    // Crossbar sub-channels; -1 leaves the routing as the device has it.
    int m_videoSubChannel = -1;
    int m_audioSubChannel = -1;
    int m_height = 240;
    int m_width = 320;
    int m_depth = 24;
    BOOL m_resetFormat = FALSE;
    BOOL m_setFrameRate = TRUE;
    float m_framesPerSecond = 0; // 0: the source's own rate
    // The device's picture controls as its dialog left them; put on the device when it opens, so
    // a camera plugged in again or opened after a restart looks as the user set it.
    std::vector<CDeviceControlSetting> m_deviceControls;
    int m_motionCheckPeriod = 500; // ms ("Timer" of the capture settings)
    int m_channelSettleTime = 300; // ms to wait after a crossbar or tuner switch
    BOOL m_overlay = FALSE;
    int m_viewMode = 0;
    int m_rotateMirror = 0;           // the flags of RotateMirrorImage
    std::string m_imageDir;           // absolute, ends with "/"
    HWND m_liveSettingsWnd = nullptr; // the settings window shown the live values, if any
};
