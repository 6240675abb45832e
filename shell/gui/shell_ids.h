#pragma once

#include "engine/command_ids.h"
#include "platform/string_ids.h"
#include "platform/window_messages.h"

// Messages and commands of the application shell.

// The mouse messages the tray callback carries.
constexpr LPARAM kTrayDoubleClick = 515; // left button double click
constexpr LPARAM kTrayRightButtonDown = 516;
constexpr WPARAM kTrayIconId = 142;

// The tray menu's camera items: the first nine cameras in open order can be switched.
constexpr int kSwitchableDocuments = 9;

// The document check timer of the main frame.
constexpr int kDocumentCheckTimer = 10;
