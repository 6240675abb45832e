#pragma once

#include "platform/win_types.h"

// String-table ids of the texts the camera engine builds its defaults from.
constexpr UINT IDS_PROGRAM_TITLE = 128;
constexpr UINT IDS_MOTION_MESSAGE = 2050;
constexpr UINT IDS_DEFAULT_SENDER = 2079;
constexpr UINT IDS_ALERT = 2080;

// Texts of the image store and the stamping of pictures.
constexpr UINT IDS_IMAGES_READ = 40300; // "%s: %d images read"
constexpr UINT IDS_SORT_IMAGES = 40301; // "%s: Sort %d images"
constexpr UINT IDS_FILL_LIST = 40302;   // "%s: Fill List"
constexpr UINT IDS_READY = 40303;
constexpr UINT IDS_STAMP_FAILED = 40304;

// Schedule entries shown to the user: the date format and the day names, Monday first.
constexpr UINT IDS_SCHEDULE_DATE_FORMAT = 2011;
constexpr UINT IDS_SCHEDULE_MONDAY = 2071;

// Texts of the alarm engine's actions.
constexpr UINT IDS_BAD_MAIL_ADDRESS = 2006;
constexpr UINT IDS_MAIL_SENT = 2008;
constexpr UINT IDS_DISK_FULL = 2014; // "%d" the free megabytes
constexpr UINT IDS_MAIL_UNAVAILABLE = 40310;
constexpr UINT IDS_SAVE_FAILED = 40311;    // "%s" the picture's path
constexpr UINT IDS_PROGRAM_FAILED = 40312; // "%s" the program
