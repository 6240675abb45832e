#pragma once

#include "platform/win_types.h"

#include <string>

// The system's message for an error number (errno), ending in a line break as the message
// boxes that show it expect; empty for a number the system does not know.
std::string GetSystemErrorText(DWORD code);
