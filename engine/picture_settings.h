#pragma once

#include "platform/win_types.h"

#include <memory>
#include <string>

class CImage;
struct CEventSettings;

// What a camera's picture is stamped and saved with: the image folder, the JPEG quality, the
// title and logo and the static names of the latest picture. A value taken in one piece each
// time a picture is stamped or saved, so a picture still waiting for its worker is stamped and
// saved with the settings of that moment, not of the moment it was taken.
struct CPictureSettings {
    std::string m_imageDir; // ends in "/"
    int m_jpegQuality = 0;
    BOOL m_addTitle = FALSE;
    std::string m_titleText;
    LOGFONT m_titleFont{};
    int m_titlePosition = 0;
    int m_textAlignment = 0;
    COLORREF m_textColor = 0;
    COLORREF m_backgroundColor = 0;
    // Null when there is none or "Add Logo" is off.
    std::shared_ptr<const CImage> m_logo;
    POINT m_logoPosition{};
    std::string m_motionStaticName;
    std::string m_timerStaticName;
    // The program-wide "UseGDI" and "LogoOverText" options.
    bool m_useGdi = false;
    bool m_logoOverText = false;
};

// The event record's part of the picture settings; the rest is the caller's to fill in.
CPictureSettings PictureSettingsOf(const CEventSettings& events);
