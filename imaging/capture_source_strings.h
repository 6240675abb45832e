#pragma once

#include "platform/win_types.h"

// Texts of the device sources (resources/strings/capture.txt).
constexpr UINT IDS_DRIVER_NOT_FOUND = 103;  // %s the device name
constexpr UINT IDS_DRIVER_NOT_OPENED = 105; // %s the device name
constexpr UINT IDS_CHANGE_RESOLUTION = 1646;
constexpr UINT IDS_NO_FILTER_GRAPH = 2106;
constexpr UINT IDS_NO_DEVICE_IN_GRAPH = 2109;
constexpr UINT IDS_CANNOT_SET_MEDIA_TYPE = 2110;
constexpr UINT IDS_CANNOT_CONNECT_GRABBER = 2112;
constexpr UINT IDS_CANNOT_START_DEVICE = 2117;
constexpr UINT IDS_VIDEO_FORMAT = 2118;
constexpr UINT IDS_VIDEO_SOURCE = 2119;
constexpr UINT IDS_VIDEO_CAPTURE_FILTER = 2121;
constexpr UINT IDS_VIDEO_CAPTURE_PIN = 2122;
constexpr UINT IDS_DRIVER_CANNOT_SAVE_IMAGES = 62110;
constexpr UINT IDS_TV_TUNER = 62111;
