#pragma once

#include "platform/win_types.h"

// String-table ids of the texts the camera engine builds its defaults from.
constexpr UINT IDS_PROGRAM_TITLE = 128;
constexpr UINT IDS_MOTION_MESSAGE = 2050;
constexpr UINT IDS_DEFAULT_SENDER = 2079;
constexpr UINT IDS_ALERT = 2080;
