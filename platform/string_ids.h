#pragma once

#include "platform/win_types.h"

// Every string-table id of Quillmere in one place; the texts are resources/strings/*.txt, where
// each id has one text. Orlendis numbers its texts apart (viewer/).

// The platform layer.
constexpr UINT IDS_SETTINGS_DAMAGED = 40100;
constexpr UINT IDS_TRANSFER_TOO_LARGE = 40110;
constexpr UINT IDS_TRANSFER_WRITE_FAILED = 40111;
constexpr UINT IDS_LOGIN_TITLE = 40112;
constexpr UINT IDS_LOGIN_SITE = 40113;
constexpr UINT IDS_LOGIN_REALM = 40114;
constexpr UINT IDS_LOGIN_USER = 40115;
constexpr UINT IDS_LOGIN_PASSWORD = 40116;
constexpr UINT IDS_CAPTURE_DEVICE_BUSY = 62101;
constexpr UINT IDS_CAPTURE_NO_FORMAT = 62102;
constexpr UINT IDS_CAPTURE_CANNOT_OPEN = 62103;   // %s the device node, %s the system's reason
constexpr UINT IDS_CAPTURE_STREAM_FAILED = 62104; // %s the system's reason
constexpr UINT IDS_CAPTURE_DEVICE_GONE = 62105;
constexpr UINT IDS_CAPTURE_BAD_ANSWER = 62106;

// Images and the AVI writer.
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
constexpr UINT IDS_AVI_CODEC_MJPG = 40400;
constexpr UINT IDS_AVI_CODEC_DIB = 40401;
constexpr UINT IDS_AVI_OPTIONS_TITLE = 40402;
constexpr UINT IDS_AVI_OPTIONS_COMPRESSOR = 40403;
constexpr UINT IDS_AVI_OPTIONS_QUALITY = 40404;
constexpr UINT IDS_AVI_OPTIONS_KEY_FRAME_EVERY = 40405;
constexpr UINT IDS_AVI_OPTIONS_FRAMES = 40406;
constexpr UINT IDS_IMAGE_FILE = 2062;
constexpr UINT IDS_DOWNLOADING = 2070;
constexpr UINT IDS_IMAGE_SOURCE_LABEL = 2123;
constexpr UINT IDS_HTTP_ERROR = 40600; // %s the status code
constexpr UINT IDS_IMAGE_PALETTE_EXISTS = 60101;
constexpr UINT IDS_DRIVER_CANNOT_SAVE_IMAGES = 62110;
constexpr UINT IDS_TV_TUNER = 62111;
constexpr UINT IDS_INPUT_REFUSED = 62112;   // %d the input
constexpr UINT IDS_CHANNEL_REFUSED = 62113; // %d the channel
constexpr UINT IDS_CAPTURE_SIZE = 62120;
constexpr UINT IDS_CAPTURE_RATE = 62121;
constexpr UINT IDS_CAPTURE_INPUT = 62122;
constexpr UINT IDS_CHANNEL_PLAN = 62123;
constexpr UINT IDS_CHANNEL = 62124;
constexpr UINT IDS_TV_TUNER_TITLE = 62125;

// The camera engine: its defaults, the image store, the camera file, schedules and the alarm
// actions.
constexpr UINT IDS_PROGRAM_TITLE = 128;
constexpr UINT IDS_BAD_MAIL_ADDRESS = 2006;
constexpr UINT IDS_MAIL_SENT = 2008;
constexpr UINT IDS_SCHEDULE_DATE_FORMAT = 2011;
constexpr UINT IDS_DISK_FULL = 2014; // "%d" the free megabytes
constexpr UINT IDS_MOTION_MESSAGE = 2050;
constexpr UINT IDS_SCHEDULE_MONDAY = 2071;
constexpr UINT IDS_DEFAULT_SENDER = 2079;
constexpr UINT IDS_ALERT = 2080;
constexpr UINT IDS_IMAGES_READ = 40300; // "%s: %d images read"
constexpr UINT IDS_SORT_IMAGES = 40301; // "%s: Sort %d images"
constexpr UINT IDS_FILL_LIST = 40302;   // "%s: Fill List"
constexpr UINT IDS_READY = 40303;
constexpr UINT IDS_STAMP_FAILED = 40304;
constexpr UINT IDS_MAIL_UNAVAILABLE = 40310;
constexpr UINT IDS_SAVE_FAILED = 40311;             // "%s" the picture's path
constexpr UINT IDS_PROGRAM_FAILED = 40312;          // "%s" the program
constexpr UINT IDS_CAMERA_FILE_SAVE_FAILED = 40500; // "The camera file %s could not be saved. %s"
constexpr UINT IDS_UNUSABLE_KEYS = 40501;           // "... %s ... %s" (file, keys)
constexpr UINT IDS_MASK_UNREADABLE = 40502;
constexpr UINT IDS_LOGO_UNREADABLE = 40503;
constexpr UINT IDS_NOT_A_CAMERA_FILE = 40504;
constexpr UINT IDS_CAMERA_FILE_TOO_LARGE = 40505; // "%s %s" the file, the limit in bytes

// Mail, upload, dial-up, pages and the web server.
constexpr UINT IDS_LISTING_TIME = 1501;
constexpr UINT IDS_HTTP_DATE_FORMAT = 1502;
constexpr UINT IDS_SERVER_TOKEN = 1503;
constexpr UINT IDS_LISTING_HEAD = 1513;
constexpr UINT IDS_LISTING_TITLE_END = 1514;
constexpr UINT IDS_LISTING_COLUMNS = 1515;
constexpr UINT IDS_LISTING_ENTRY = 1516;
constexpr UINT IDS_LISTING_ROOT_NOTE = 1517;
constexpr UINT IDS_LISTING_PARENT = 1518;
constexpr UINT IDS_LISTING_EMPTY = 1519;
constexpr UINT IDS_LISTING_FOOT = 1520;
constexpr UINT IDS_LISTING_END = 1521;
constexpr UINT IDS_ICON_BLANK = 1522;
constexpr UINT IDS_ICON_FILE = 1523;
constexpr UINT IDS_ICON_FOLDER = 1524;
constexpr UINT IDS_ICON_PARENT = 1525;
constexpr UINT IDS_SOCKETS_UNAVAILABLE = 1526;
constexpr UINT IDS_CANT_START = 1600;
constexpr UINT IDS_PORT_IN_USE = 1602;
constexpr UINT IDS_CANT_LISTEN = 1603;
constexpr UINT IDS_DEFAULT_DOCUMENTS = 1615;
constexpr UINT IDS_DEFAULT_PROGRAMS = 1617;
constexpr UINT IDS_CANNOT_READ_SOURCE = 2012;
constexpr UINT IDS_CANNOT_WRITE_HTML = 2013;
constexpr UINT IDS_NO_INTERNET_SESSION = 2016;
constexpr UINT IDS_LIST_FILE_HEADER = 2017; // a strftime format
constexpr UINT IDS_INVALID_URL = 2018;
constexpr UINT IDS_CANNOT_OPEN_URL = 2019;
constexpr UINT IDS_NO_DESTINATION_DIRECTORY = 2020;
constexpr UINT IDS_CONNECTED = 2021;
constexpr UINT IDS_LOG_UPLOAD_FILE = 2025;
constexpr UINT IDS_LOG_DELETE = 2027;
constexpr UINT IDS_LOG_OPEN_CONNECTION = 2028;
constexpr UINT IDS_LOG_CHANGE_DIRECTORY = 2029;
constexpr UINT IDS_LOG_CLOSE_CONNECTION = 2030;
constexpr UINT IDS_LOG_OK = 2040;
constexpr UINT IDS_LOG_FAILED = 2041;
constexpr UINT IDS_ERROR_MUST_BE_CONNECTED = 2081;
constexpr UINT IDS_ERROR_NO_RESPONSE = 2082;
constexpr UINT IDS_ERROR_CONNECT = 2083;
constexpr UINT IDS_LOG_RENAME = 2087;
constexpr UINT IDS_ERROR_NO_RECIPIENTS = 2956;
constexpr UINT IDS_ERROR_SOCKET = 2957;
constexpr UINT IDS_ERROR_TIMEOUT = 2958;
constexpr UINT IDS_ERROR_TLS = 2959;
constexpr UINT IDS_UNDEFINED_DIAL_ERROR = 2960;
constexpr UINT IDS_START_CAMERA = 3011;
constexpr UINT IDS_STOP_CAMERA = 3012;
constexpr UINT IDS_DOWNLOAD_ONLY_HTTP = 40610;
constexpr UINT IDS_DOWNLOAD_INVALID_PASSWORD = 40611;
constexpr UINT IDS_DOWNLOAD_REDIRECT_WITHOUT_LOCATION = 40612;
constexpr UINT IDS_DOWNLOAD_REDIRECT_NOT_PARSED = 40613;
constexpr UINT IDS_DOWNLOAD_REDIRECT_NOT_HTTP = 40614;
constexpr UINT IDS_DOWNLOAD_BAD_STATUS = 40615;     // %d the status
constexpr UINT IDS_DOWNLOAD_INTERNET_ERROR = 40616; // %d libcurl's number, %s its text
constexpr UINT IDS_UPLOAD_BUILD_FAILED = 40800;
constexpr UINT IDS_UPLOAD_NO_PICTURE_LIST = 40801;
constexpr UINT IDS_UPLOAD_NAME_TAKEN = 40802;
constexpr UINT IDS_UPLOAD_UNSAFE_NAME = 40803;
constexpr UINT IDS_UPLOAD_PICTURE_GONE = 40804;
constexpr UINT IDS_UPLOAD_NETWORK_SHARE = 40805;

// The application and its installation.
constexpr UINT IDS_ONLINE_HELP = 3017;
constexpr UINT IDS_CAMERA_FILE_TYPE = 40200;

// The application shell.
constexpr UINT IDS_UPLOAD_STATUS = 101;
constexpr UINT IDS_SOCKETS_FAILED = 104;
constexpr UINT IDS_UPLOAD_DISABLED = 40210;
constexpr UINT IDS_LAST_UPLOAD = 40211;
constexpr UINT IDS_PASSWORD_CAPTION = 40212;
constexpr UINT IDS_TRAY_RESTORE = 40213;
constexpr UINT IDS_TRAY_EXIT = 40214;
constexpr UINT IDS_PROGRAM_SETTINGS_CAPTION = 40215;
constexpr UINT IDS_NOT_AVAILABLE_YET = 40216;

// The camera window, its panes and tabs.
constexpr UINT IDS_VIDEO_WINDOW = 2068;
constexpr UINT IDS_VIEW_WINDOW = 2069;
constexpr UINT IDS_LIST_VIEW_TAB = 3013;
constexpr UINT IDS_TIME_VIEW_TAB = 2088;
constexpr UINT IDS_HTML_VIEW_TAB = 3014;
constexpr UINT IDS_CHART_CHANGES = 2004;
constexpr UINT IDS_IMAGE_COUNT = 2067; // %d selected, %d in all
constexpr UINT IDS_LEGEND_MOTION = 2090;
constexpr UINT IDS_LEGEND_TIMER = 2091;
constexpr UINT IDS_LEGEND_TRIGGER = 2092;
constexpr UINT IDS_CANNOT_OPEN_ADDRESS = 40260; // %s the address
constexpr UINT IDS_DIRECTX_RENDERER = 3018;
constexpr UINT IDS_SAVE_IMAGE_HINT = 32777;
constexpr UINT IDS_START_HINT = 32778;
constexpr UINT IDS_STOP_HINT = 32779;
constexpr UINT IDS_MENU_DETACH_WINDOW = 40217;
constexpr UINT IDS_MENU_ALWAYS_ON_TOP = 40218;
constexpr UINT IDS_MENU_SIZE_FULL = 40219;
constexpr UINT IDS_MENU_SIZE_HALF = 40220;
constexpr UINT IDS_MENU_FULL_SCREEN = 40221;
constexpr UINT IDS_MENU_OVERLAY = 40222;
constexpr UINT IDS_UPLOAD_WAIT_CAPTION = 40223;
constexpr UINT IDS_UPLOAD_WAIT_TEXT = 40224;

// Settings windows and dialogs.
constexpr UINT IDS_CHANGE_RESOLUTION_TITLE = 62130;
constexpr UINT IDS_RESOLUTION_FULL = 62131;
constexpr UINT IDS_RESOLUTION_HALF = 62132;
constexpr UINT IDS_RESOLUTION_QUARTER = 62133;
constexpr UINT IDS_RESOLUTION_DC = 62134;
