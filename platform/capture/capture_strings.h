#pragma once

#include "platform/win_types.h"

// Texts of the capture-device layer (resources/strings/capture.txt).
constexpr UINT IDS_CAPTURE_DEVICE_BUSY = 62101;
constexpr UINT IDS_CAPTURE_NO_FORMAT = 62102;
constexpr UINT IDS_CAPTURE_CANNOT_OPEN = 62103;   // %s the device node, %s the system's reason
constexpr UINT IDS_CAPTURE_STREAM_FAILED = 62104; // %s the system's reason
constexpr UINT IDS_CAPTURE_DEVICE_GONE = 62105;
constexpr UINT IDS_CAPTURE_BAD_ANSWER = 62106;
