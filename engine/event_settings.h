#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

// What happens when the camera sees an event: sound, saving and retention, the title and logo
// stamped into pictures, window actions, mail, run program and net send. Built-in defaults are
// the member initialisers; CQuillmereDoc::SetDefaults adds the texts from the string table.
struct CEventSettings {
    BOOL m_playSound = TRUE;
    BOOL m_saveImages = TRUE;
    BOOL m_timerPictures = TRUE;
    std::string m_soundFile = "Camera.wav"; // relative names resolve in the program folder
    BOOL m_limitMotionPictures = FALSE;
    int m_postAlarmPictures = 5;
    int m_preAlarmPictures = 0;
    BOOL m_limitTimerPictures = TRUE;
    int m_motionPicturesKept = 100;
    int m_timerPicturesKept = 10;
    int m_timerPeriod = 10000;            // ms, at least kMinTimerPeriod
    int m_picturePeriodDuringMotion = -1; // stored and read only
    int m_imageType = 1;                  // 0 BMP, 1 JPEG, 2 PNG
    int m_jpegQuality = 30;
    BOOL m_staticNameForMotion = FALSE;
    BOOL m_staticNameForTimer = FALSE;
    std::string m_motionStaticName = "qlm_md";
    std::string m_timerStaticName = "qlm_ts";
    BOOL m_addTitle = TRUE;
    COLORREF m_backgroundColor = RGB(255, 255, 255);
    COLORREF m_textColor = RGB(0, 0, 255);
    LOGFONT m_titleFont = DefaultTitleFont();
    std::string m_titleText = "&ImageTime%d.%m.%y %H:%M:%S&";
    int m_titlePosition = 4;
    BOOL m_addLogo = FALSE;
    BOOL m_transparentLogo = TRUE;
    std::string m_logoFile = "logo.bmp";
    COLORREF m_transparentColor = RGB(255, 0, 255);
    POINT m_logoPosition = {10, 10};
    int m_textAlignment = 1;
    int m_freeSpaceMinimum = 5; // MB; below it monitoring stops
    BOOL m_deleteByAge = FALSE;
    int m_maximumAge = 60; // days
    BOOL m_deleteBySize = TRUE;
    int m_maximumSize = 10;
    BOOL m_minimizeForeground = FALSE;
    int m_minimizeRateLimit = 600; // seconds, always applied
    BOOL m_bringToForeground = FALSE;
    BOOL m_sendMail = FALSE;
    BOOL m_mailRateLimitOn = TRUE;
    int m_mailRateLimit = 600; // seconds
    std::string m_mailText;
    std::string m_mailSubject;
    std::vector<std::string> m_mailRecipients;
    int m_picturesPerMail = 5; // 0: no limit
    BOOL m_mailOverDialUp = FALSE;
    BOOL m_useSmtp = FALSE; // FALSE: the system's mail submission
    std::string m_mailServer = "smtp.example.com";
    std::string m_sender;
    std::string m_mailUser;
    std::string m_mailPassword; // clear text in memory
    BOOL m_runProgram = FALSE;
    BOOL m_runRateLimitOn = TRUE;
    std::string m_commandLine;
    std::string m_program;
    int m_runRateLimit = 60; // seconds
    BOOL m_netSend = FALSE;
    BOOL m_netSendRateLimitOn = TRUE;
    std::string m_netSendText;
    int m_netSendRateLimit = 600; // seconds
    std::vector<std::string> m_netSendRecipients;
    BOOL m_netSendOverDialUp = FALSE;

    static constexpr int kMinTimerPeriod = 100;
    static constexpr int kDefaultTimerPeriod = 10000;

    // The font a new camera stamps its titles with.
    static LOGFONT DefaultTitleFont();
};

// The timer period as the camera file holds it: seconds with six decimals ("%f"). Reading
// accepts a comma as decimal sign and takes a period below kMinTimerPeriod as the default.
std::string TimerPeriodToText(int milliseconds);
int TimerPeriodFromText(const std::string& seconds);
