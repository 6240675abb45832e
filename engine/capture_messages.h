#pragma once

#include "platform/win_types.h"

// Messages of the capture window to the windows that watch it.

// To the registered live settings window after each motion check: wParam the motion level.
constexpr UINT UM_MOTIONVALUES = WM_USER + 4;
// To the multiview window (wParam the document) and the live settings window (wParam 0) after
// each new frame.
constexpr UINT UM_NEWIMAGE = WM_USER + 9;
// To a capture window: add its current frame to the running alarm recording.
constexpr UINT UM_AVIFRAME = WM_USER + 10;
