#pragma once

#include "platform/win_types.h"

// Every command id of Quillmere's menus, toolbars and accelerators, also posted between windows
// with WM_COMMAND. The class library's own commands keep the numbers it gives them. Orlendis
// numbers its commands apart (viewer/).

// wx takes menu and toolbar ids only below 32767, yet the program's commands lie above it (32768
// on) and so do the class library's own (57600 on): menus, toolbars and accelerators carry an
// alias, which the windows turn back into the command before their event tables see it, so wx
// events and event tables go by the command's own number. The two alias ranges do not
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

// The class library's commands.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_WINDOW_CASCADE = 57650;
constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
constexpr UINT ID_WINDOW_TILE_VERT = 57652;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_HELP = 57667;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// The playback pane's buttons, also on the Supervision menu.
constexpr UINT ID_PLAYBACK_STOP = 1001;
constexpr UINT ID_PLAYBACK_FIRST = 1002;
constexpr UINT ID_PLAYBACK_PREVIOUS = 1003;
constexpr UINT ID_PLAYBACK_NEXT = 1004;
constexpr UINT ID_PLAYBACK_LATEST = 1005;
constexpr UINT ID_PLAYBACK_PLAY = 1006;

// The tray menu: its restore item, and one item for each of the first cameras in open order.
constexpr UINT ID_START_STOP_DOCUMENT = 3000;
constexpr UINT ID_TRAY_RESTORE = 3020;

// The program's commands.
// Opens the camera settings sheet; also posted to the window of a new camera.
constexpr UINT ID_CAMERA_SETTINGS = 32771;
constexpr UINT ID_VIEW_VIDEO_WINDOW = 32772;
constexpr UINT ID_VIEW_VIEW_WINDOW = 32773;
constexpr UINT ID_SAVE_IMAGE = 32777;
// The video pane's start command, which honours the camera's start delay.
constexpr UINT ID_START_SUPERVISION = 32778;
// The video pane's stop command; the image worker posts it when a pass failed.
constexpr UINT ID_MONITOR_STOP = 32779;
constexpr UINT ID_EDIT_DELETE = 32781;
constexpr UINT ID_HTML_REFRESH = 32783;
constexpr UINT ID_HTML_NEXT = 32791;
constexpr UINT ID_HTML_PREVIOUS = 32792;
constexpr UINT ID_LIST_VIEW = 32803;
constexpr UINT ID_HTML_STOP = 32806;
constexpr UINT ID_FILE_OPEN_SELECTED = 32807;
constexpr UINT ID_HTML_HOME = 32808;
constexpr UINT ID_HTML_ADDRESS = 32809;
constexpr UINT ID_HTML_OPEN = 32810;
constexpr UINT ID_EDIT_SELECT_ALL = 32811;
constexpr UINT ID_CHECK_FOR_UPDATE = 32812;
constexpr UINT ID_CHANGE_VIEW = 32813;
constexpr UINT ID_CREATE_AVI = 32815;
constexpr UINT ID_DETACH_WINDOW = 32816;
constexpr UINT ID_ALWAYS_ON_TOP = 32817;
constexpr UINT ID_SIZE_FULL = 32818;
constexpr UINT ID_SIZE_HALF = 32819;
constexpr UINT ID_FULL_SCREEN = 32820;
constexpr UINT ID_OVERLAY = 32821;
constexpr UINT ID_CHART_ZOOM_IN = 32825;
constexpr UINT ID_CHART_PREVIOUS_PAGE = 32826;
constexpr UINT ID_CHART_NEXT_PAGE = 32827;
constexpr UINT ID_CHART_ZOOM_OUT = 32828;
constexpr UINT ID_PROGRAM_SETTINGS = 32829;
constexpr UINT ID_START_ALL = 32831;
constexpr UINT ID_STOP_ALL = 32832;
constexpr UINT ID_MODULE_SETTINGS = 32833;
// Shows the notices of this run again.
constexpr UINT ID_LAST_NOTICES = 32841;
