/*
 * Copies the event record's picture fields into a new CPictureSettings. The image folder, the logo
 * and the program-wide GDI and logo-over-text flags keep their defaults until the caller fills
 * them in.
 */
#include "engine/picture_settings.h"

#include "engine/event_settings.h"

CPictureSettings PictureSettingsOf(const CEventSettings& events) {
    CPictureSettings settings;
    settings.m_jpegQuality = events.m_jpegQuality;
    settings.m_addTitle = events.m_addTitle;
    settings.m_titleText = events.m_titleText;
    settings.m_titleFont = events.m_titleFont;
    settings.m_titlePosition = events.m_titlePosition;
    settings.m_textAlignment = events.m_textAlignment;
    settings.m_textColor = events.m_textColor;
    settings.m_backgroundColor = events.m_backgroundColor;
    settings.m_logoPosition = events.m_logoPosition;
    settings.m_motionStaticName = events.m_motionStaticName;
    settings.m_timerStaticName = events.m_timerStaticName;
    return settings;
}
