#pragma once

#include "platform/win_types.h"

#include <string>

// Where the camera's pictures and page are uploaded: an "ftp://" server or a folder.
struct CUploadSettings {
    BOOL m_rateLimitOn = TRUE;
    int m_rateLimit = 600; // seconds
    std::string m_userName = "LoginName";
    std::string m_password; // clear text in memory
    std::string m_server = "/mnt/ServerName";
    std::string m_serverFolder = "/QLM_Report";
    BOOL m_uploadOn = FALSE;
    BOOL m_overDialUp = FALSE; // switched off on load when dial-up is unavailable
    BOOL m_deleteOldFiles = TRUE;
};
