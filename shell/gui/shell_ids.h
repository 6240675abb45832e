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

// The class library takes menu ids only below 32767, yet the program's commands lie above it
// (32768 on) and so do the class library's own (57600 on): menus and toolbars carry an alias,
// which the frames turn back into the command before they route it. The two alias ranges do not
// overlap and lie above every id the program uses below 32767.
constexpr int kHighestMenuId = 0x7FFE;
constexpr int kCommandAliasOffset = 4000;
constexpr int kFrameworkCommandFirst = 57600;
constexpr int kFrameworkAliasOffset = 33000;
constexpr int MenuIdOf(int commandId) {
    if (commandId >= kFrameworkCommandFirst) {
        return commandId - kFrameworkAliasOffset;
    }
    return commandId > kHighestMenuId ? commandId - kCommandAliasOffset : commandId;
}
constexpr int CommandIdOf(int menuId) {
    if (menuId > kHighestMenuId - kCommandAliasOffset && menuId <= kHighestMenuId) {
        return menuId + kCommandAliasOffset;
    }
    if (menuId >= kFrameworkCommandFirst - kFrameworkAliasOffset &&
        menuId <= kHighestMenuId - kCommandAliasOffset) {
        return menuId + kFrameworkAliasOffset;
    }
    return menuId;
}
