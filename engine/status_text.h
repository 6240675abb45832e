#pragma once

#include "platform/dispatch.h"
#include "platform/win_types.h"
#include "platform/window_messages.h"

#include <string>

// The main frame names itself here when it is made and clears it when it goes.
void SetStatusWindow(HWND window);
// The main frame, for workers that post to it; null without one.
HWND GetStatusWindow();
// Shows text in the main frame's message pane, from any thread; nothing without a main frame.
void SendStatusText(const std::string& text);
