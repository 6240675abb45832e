#pragma once

#include "platform/win_types.h"

// Messages and commands of the application shell.

// The tray icon's callback: wParam the icon id, lParam the mouse message. A second start of the
// program sends it with kTrayDoubleClick to the running instance.
constexpr UINT UM_TRAYNOTIFY = 1500;
// Shows the main frame again, asking for the program password when one is set.
constexpr UINT UM_RESTORE = WM_APP + 1;

// The mouse messages the tray callback carries.
constexpr LPARAM kTrayDoubleClick = 515; // left button double click
constexpr LPARAM kTrayRightButtonDown = 516;
constexpr WPARAM kTrayIconId = 142;

// Menu ids stay below 32767, where the class library keeps its own.
constexpr int ID_TRAY_RESTORE = 3020;
constexpr int ID_STOP_SUPERVISION = 32779;
constexpr int ID_START_ALL = 32831;
constexpr int ID_STOP_ALL = 32832;
constexpr int ID_PROGRAM_SETTINGS = 32829;
constexpr int ID_CHECK_FOR_UPDATE = 32812;
// The tray menu's camera items: the first nine cameras in open order can be switched.
constexpr int ID_START_STOP_DOCUMENT = 3000;
constexpr int kSwitchableDocuments = 9;

// The document check timer of the main frame.
constexpr int kDocumentCheckTimer = 10;

// Texts of the shell.
constexpr UINT IDS_SOCKETS_FAILED = 104;
constexpr UINT IDS_UPLOAD_STATUS = 101;
constexpr UINT IDS_APP_TITLE = 128;
constexpr UINT IDS_START_DOCUMENT = 3011;
constexpr UINT IDS_STOP_DOCUMENT = 3012;
constexpr UINT IDS_UPLOAD_DISABLED = 40210;
constexpr UINT IDS_LAST_UPLOAD = 40211;
constexpr UINT IDS_PASSWORD_CAPTION = 40212;
constexpr UINT IDS_TRAY_RESTORE = 40213;
constexpr UINT IDS_TRAY_EXIT = 40214;
constexpr UINT IDS_PROGRAM_SETTINGS_CAPTION = 40215;
constexpr UINT IDS_NOT_AVAILABLE_YET = 40216;

// The class library takes menu ids only below 32767, yet the program's commands lie above it:
// menus and toolbars carry an alias, which the frames turn back into the command before they
// route it.
constexpr int kCommandAliasOffset = 4000;
constexpr int kHighestMenuId = 0x7FFE;
constexpr int MenuIdOf(int commandId) {
    return commandId > kHighestMenuId ? commandId - kCommandAliasOffset : commandId;
}
constexpr int CommandIdOf(int menuId) {
    return menuId > kHighestMenuId - kCommandAliasOffset && menuId <= kHighestMenuId
               ? menuId + kCommandAliasOffset
               : menuId;
}
