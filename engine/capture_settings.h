#pragma once

#include "imaging/image_source_settings.h"

#include <string>

class CCaptureCamera;
class CCaptureWnd;

// The camera's image source and capture behaviour: image folder, motion detection, inactivity and
// alarm recording. Built-in defaults are the member initialisers; CQuillmereDoc::SetDefaults adds
// those that depend on the installation.
struct CCaptureSettings : CImageSourceSettings {
    // Keyword template for the sub-folder of new pictures, one folder per day by default.
    std::string m_subFolderTemplate = "&CurrentTime%y%m%d&/";
    BOOL m_useSubFolder = TRUE;
    BOOL m_motionDetection = TRUE;
    int m_alarmLimit = 3;          // motion checks above the threshold that make an alarm
    int m_motionOffset = 10;       // percent above the average motion level
    DWORD m_motionThreshold = 0;   // motion level that counts as motion
    BOOL m_fixedThreshold = FALSE; // not stored: set on load to (threshold != 0)
    int m_startDelay = 0;          // seconds from the start command to monitoring
    BOOL m_useMask = FALSE;
    BOOL m_inactivityOn = FALSE;
    BOOL m_inactivityFixedThreshold = FALSE;
    int m_inactivityOffset = 10;     // percent
    DWORD m_inactivityThreshold = 0; // motion level
    DWORD m_inactivityTime = 600;    // seconds without motion
    int m_inactivityImagesKept = 100;
    BOOL m_alarmRecording = FALSE;
    DWORD m_recordingAfterMotion = 5000; // ms recorded after the last motion
    BOOL m_recordSound = FALSE;
    std::string m_soundDevice;
    std::string m_soundFormat;
    BOOL m_disconnectIfStopped = FALSE;
    int m_reconnectAfter = 20; // lost or identical frames before the source is reopened
    // The camera the record belongs to, named by a settings sheet's copy too.
    CCaptureCamera* m_pDoc = nullptr;
    CCaptureWnd* m_pCaptureWnd = nullptr;
    int m_bufferType = 1; // 0, 1 or 2: how much of an event picture's work is done at once
};
