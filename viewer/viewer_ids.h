#pragma once

#include "platform/win_types.h"

// The viewer's own numbers: its messages, commands, controls and texts. They are apart from
// Quillmere's and may overlap them.

constexpr UINT UM_FETCHDONE = WM_USER + 1;

// Menu commands: wxWidgets takes ids below 0x7FFF only.
constexpr int ID_ALWAYS_ON_TOP = 22771;
constexpr int ID_VIEW_TITLEBAR = 22772;
constexpr int ID_ZOOM_25 = 22774;
constexpr int ID_ZOOM_50 = 22775;
constexpr int ID_ZOOM_100 = 22776;
constexpr int ID_ZOOM_200 = 22777;
constexpr int ID_ZOOM_400 = 22778;
constexpr int ID_VIEW_MENU = 22779;
constexpr int ID_VIEW_TOOLBAR = 22780;
constexpr int ID_VIEW_STATUS_BAR = 22781;

constexpr int IDC_SERVER = 1000;
constexpr int IDC_CAMERA_ID = 1001;
constexpr int IDC_PASSWORD = 1002;
constexpr int IDC_RATE = 1003;
constexpr int IDC_CAMERA_SPIN = 1004;
constexpr int IDC_HELP_TEXT = 1005;

constexpr UINT IDS_SOCKETS_INIT_FAILED = 104;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT AFX_IDS_APP_TITLE = 57344;
constexpr UINT IDS_ABOUT_CAPTION = 60000;
constexpr UINT IDS_ABOUT_VERSION = 60001;
constexpr UINT IDS_ABOUT_HELP = 60002;
constexpr UINT IDS_LOADING = 60010;
constexpr UINT IDS_NO_INTERNET = 60011;
constexpr UINT IDS_COULD_NOT_OPEN_URL = 60012;
constexpr UINT IDS_HTTP_ERROR = 60013;
constexpr UINT IDS_FRAME_COUNT = 60014;
constexpr UINT IDS_FRAME_COUNT_FAILED = 60015;
constexpr UINT IDS_BAD_SERVER = 60016;
constexpr UINT IDS_UNKNOWN_HOST = 60017;      // %s the host
constexpr UINT IDS_NOTHING_ANSWERS = 60018;   // %s the host, %s the port
constexpr UINT IDS_NO_ANSWER_IN_TIME = 60019; // %s the host, %s the port
constexpr UINT IDS_NOT_A_PICTURE = 60025;
constexpr UINT IDS_NO_SUCH_CAMERA = 60026; // %d the camera number
constexpr UINT IDS_LABEL_SERVER = 60020;
constexpr UINT IDS_LABEL_CAMERA = 60021;
constexpr UINT IDS_LABEL_PASSWORD = 60022;
constexpr UINT IDS_LABEL_SLOW = 60023;
constexpr UINT IDS_LABEL_FAST = 60024;
constexpr UINT IDS_MENU_FILE = 60030;
constexpr UINT IDS_MENU_NEW = 60031;
constexpr UINT IDS_MENU_OPEN = 60032;
constexpr UINT IDS_MENU_SAVE = 60033;
constexpr UINT IDS_MENU_SAVE_AS = 60034;
constexpr UINT IDS_MENU_PRINT = 60035;
constexpr UINT IDS_MENU_PRINT_PREVIEW = 60036;
constexpr UINT IDS_MENU_PRINT_SETUP = 60037;
constexpr UINT IDS_MENU_EXIT = 60038;
constexpr UINT IDS_MENU_VIEW = 60040;
constexpr UINT IDS_MENU_TITLE_BAR = 60041;
constexpr UINT IDS_MENU_MENU = 60042;
constexpr UINT IDS_MENU_TOOLBAR = 60043;
constexpr UINT IDS_MENU_STATUS_BAR = 60044;
constexpr UINT IDS_MENU_ALWAYS_ON_TOP = 60045;
constexpr UINT IDS_MENU_SIZE = 60050;
constexpr UINT IDS_MENU_ZOOM_FIRST = 60051; // five: 25 % to 400 %
constexpr UINT IDS_MENU_HELP = 60060;
constexpr UINT IDS_MENU_ABOUT = 60061;
