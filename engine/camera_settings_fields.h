/*
 * Defines one constexpr row for each camera setting, built by Field and passed through Typed where
 * a user's range is narrower than the file's. A row holds a pointer to a member of its record.
 * With it, one row can read its default from a fresh record, check a number against its stored
 * range and raise the field to its floor, without naming the field again. Field gives a row the
 * whole int range, a floor that nothing falls below, and a typed range equal to the stored one.
 * Each extra argument a row passes narrows only that part.
 */
#pragma once

#include "engine/capture_settings.h"
#include "engine/event_settings.h"
#include "engine/html_settings.h"
#include "engine/quillmere_doc.h"
#include "engine/ras_settings.h"
#include "engine/switch_settings.h"
#include "engine/upload_settings.h"

#include <climits>
#include <limits>

// Every setting of a camera as one row: where the camera file keeps it (section and key), which
// record field holds it, how its text converts, the range of values it accepts and the least
// value a running camera uses. The camera file reads and writes through these rows, the settings
// pages bind their controls to them and the capture window applies their floors, so a range is
// written once. The default of a field is its record's initial value.

namespace qm {

// How a field's value stands in the camera file.
enum class FieldConversion {
    kNumber,      // a decimal integer
    kSignedDword, // an unsigned value written as a signed number: 4294967295 stands as -1
    // A decimal number that may carry a fraction; the frame rate row below uses it.
    kFloat,
    kText,
    kLines,    // several lines kept on one (EscapeLineText)
    kPassword, // scrambled
    kList,     // comma-separated
    kPoint,
    kFont,      // fourteen keys, taken only when all are there
    kThreshold, // stored only while fixed; a stored value fixes it
    // For example, a record value of 1500 ms is written as 1.500000, and a file value of 0.005000
    // is read as 5 ms.
    kSeconds,   // seconds with six decimals in the file, milliseconds in the record
};

// Periods of 10 ms or less become 10 ms when monitoring starts.
constexpr int kMinPeriodMs = 10;
// Image types run from 0 to this value, inclusive; SaveFormat hands out the field that this bound
// checks.
constexpr int kLastImageType = 2;
// JPEG quality is accepted from 0 to this value, inclusive.
constexpr int kMaxJpegQuality = 100;
// Upper bound for both the width row and the height row; each accepts 1 to 16384.
constexpr int kMaxFrameSide = 16384;
// Upper bound for the depth row, which accepts 1 to 32.
constexpr int kMaxDepth = 32;
// Every picture of a ring is a whole frame held in memory.
constexpr int kMaxRingPictures = 1000;
// No capture device streams faster.
constexpr int kMaxFramesPerSecond = 1000;
// A shared device hands out no frame while it settles for one camera: a longer wait would hold
// up every camera on it.
constexpr int kMaxChannelSettleMs = 10000;

// One row of the table. Value is the member's own type, so a text row and a number row are
// different types. m_min, m_max and the floor are doubles so that one row type can hold INT_MIN
// and UINT_MAX exactly: a double holds every 32-bit integer.
template <typename Record, typename Value> struct CameraSettingsField {
    const char* m_section;
    const char* m_key;
    // Pointer to the member that holds this setting, applied to a record with .*.
    Value Record::*m_field;
    FieldConversion m_conversion;
    // Stored range, inclusive, checked by InRange against values read from the file.
    double m_min;
    double m_max;
    // A smaller value stays in the record until monitoring starts, which raises it to this.
    double m_floor;
    // What the settings windows let a user type, in the record's unit: the range above, or a
    // narrower one where that is only what the value's type holds.
    double m_typedMin;
    // Upper end of the range a user may type; it equals m_max unless Typed set it.
    double m_typedMax;

    // Value-initializes a whole Record and reads the field. The default therefore follows the
    // record's member initializers, and Record must be constructible with no arguments.
    Value Default() const { return Record{}.*m_field; }
    // Inclusive at both ends. For example, the depth row rejects 0 and accepts 32. For a row kept
    // as a signed dword (INT_MIN to UINT_MAX), both -1 and 4294967295 pass. A NaN fails both
    // comparisons and is out of range.
    bool InRange(double value) const { return value >= m_min && value <= m_max; }
    // Only raises a field and never lowers it. Because a member function of a template is compiled
    // only when used, only rows whose value compares with a double can call this.
    void ApplyFloor(Record& record) const {
        if (record.*m_field < m_floor) {
            // For example, with a floor of 10, a period of 5 or of 0 becomes 10; 10 and anything
            // above it stay as they are.
            record.*m_field = static_cast<Value>(m_floor);
        }
    }
};

// The defaults give the whole int range and, as the floor, the lowest double, which no value is
// below, so a row built without a floor is never changed by ApplyFloor. Being constexpr lets every
// row below be an inline constexpr constant.
template <typename Record, typename Value>
constexpr CameraSettingsField<Record, Value>
Field(const char* section, const char* key, Value Record::*field, FieldConversion conversion,
      double min = INT_MIN, double max = INT_MAX,
      double floor = std::numeric_limits<double>::lowest()) {
    // The stored range is passed twice: once as the stored range and once as the typed range, so a
    // row not given to Typed lets a user type whatever the file accepts.
    return {section, key, field, conversion, min, max, floor, min, max};
}

// The row with a range a user may type that is narrower than what the camera file keeps.
template <typename Record, typename Value>
constexpr CameraSettingsField<Record, Value> Typed(CameraSettingsField<Record, Value> row,
                                                   double min, double max) {
    // Works on a copy and changes only the typed range, so the camera file still accepts the
    // stored range. For example, the alarm limit row keeps 0 to INT_MAX in the file but lets a
    // user type only 0 to 1000.
    row.m_typedMin = min;
    row.m_typedMax = max;
    return row;
}

// Ranges a user may type where the file keeps anything the value holds.
constexpr int kMaxTypedPictures = 1000000;
// The typed ceiling of the alarm limit row below.
constexpr int kMaxTypedConsecutiveMotions = 1000;
constexpr int kMaxTypedMegabytes = 10000000;
constexpr int kMaxTypedDays = 36500;
constexpr int kMaxTypedLevel = 1000000000;
constexpr int kMaxTypedPercent = 100000;
constexpr int kSecondsPerDay = 86400;
// 86,400,000, well inside int, whose maximum is 2,147,483,647.
constexpr int kMillisecondsPerDay = kSecondsPerDay * 1000;
// 3,600,000, the typed ceiling of the two polling periods.
constexpr int kMillisecondsPerHour = 3600 * 1000;

// In the order the camera file writes them.
inline constexpr auto kDocAutoStart =
    Field("Gerneral", "Auto Start", &CQuillmereDoc::m_autoStart, FieldConversion::kNumber);
inline constexpr auto kCaptureDeviceName = Field(
    "Capture Settings", "Device Name", &CCaptureSettings::m_deviceName, FieldConversion::kText);
inline constexpr auto kCaptureDownloadUser = Field(
    "Capture Settings", "DownloadUser1", &CCaptureSettings::m_downloadUser, FieldConversion::kText);
// Written scrambled, not as plain text, because of kPassword.
inline constexpr auto kCaptureDownloadPassword =
    Field("Capture Settings", "DownloadPassword1", &CCaptureSettings::m_downloadPassword,
          FieldConversion::kPassword);
// Source types run from 0 to kLastSourceType, inclusive.
inline constexpr auto kCaptureSourceType =
    Field("Capture Settings", "SourceType", &CCaptureSettings::m_sourceType,
          FieldConversion::kNumber, 0, kLastSourceType);
inline constexpr auto kCaptureInput =
    Field("Capture Settings", "InputID", &CCaptureSettings::m_input, FieldConversion::kNumber);
inline constexpr auto kCaptureChannel =
    Field("Capture Settings", "Channel", &CCaptureSettings::m_channel, FieldConversion::kNumber);
inline constexpr auto kCaptureVideoSubChannel =
    Field("Capture Settings", "VideoSubChannel", &CCaptureSettings::m_videoSubChannel,
          FieldConversion::kNumber);
inline constexpr auto kCaptureAudioSubChannel =
    Field("Capture Settings", "AudioSubChannel", &CCaptureSettings::m_audioSubChannel,
          FieldConversion::kNumber);
// The key must match the camera file character for character, because this value is found by that
// key; the text stays exactly as written.
inline constexpr auto kCaptureHeight =
    Field("Capture Settings", "Heigth", &CCaptureSettings::m_height, FieldConversion::kNumber, 1,
          kMaxFrameSide);
inline constexpr auto kCaptureWidth = Field("Capture Settings", "Width", &CCaptureSettings::m_width,
                                            FieldConversion::kNumber, 1, kMaxFrameSide);
inline constexpr auto kCaptureDepth = Field("Capture Settings", "Depth", &CCaptureSettings::m_depth,
                                            FieldConversion::kNumber, 1, kMaxDepth);
inline constexpr auto kCaptureMotionDetection =
    Field("Capture Settings", "DoMotionDetection", &CCaptureSettings::m_motionDetection,
          FieldConversion::kNumber);
inline constexpr auto kCaptureResetFormat = Field(
    "Capture Settings", "Reset format", &CCaptureSettings::m_resetFormat, FieldConversion::kNumber);
inline constexpr auto kCaptureSetFrameRate =
    Field("Capture Settings", "Set Frame Rate", &CCaptureSettings::m_setFrameRate,
          FieldConversion::kNumber);
inline constexpr auto kCaptureFramesPerSecond =
    Field("Capture Settings", "FramesPerSecond", &CCaptureSettings::m_framesPerSecond,
          FieldConversion::kFloat, 0, kMaxFramesPerSecond);
// A negative count read from the file is out of range. A count up to INT_MAX is kept, but the
// settings window types only 0 to 1000.
inline constexpr auto kCaptureAlarmLimit =
    Typed(Field("Capture Settings", "MaxTrouble", &CCaptureSettings::m_alarmLimit,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedConsecutiveMotions);
// The stored range is left at the whole int range, so a negative offset from the file passes
// InRange even though a user may type only 0 to 100000.
inline constexpr auto kCaptureMotionOffset =
    Typed(Field("Capture Settings", "Offset", &CCaptureSettings::m_motionOffset,
                FieldConversion::kNumber),
          0, kMaxTypedPercent);
// The file accepts 1 to INT_MAX. A value of 5 read from the file stays 5 in the record until
// monitoring starts, when ApplyFloor raises it to 10. The settings window types 10 to 3,600,000.
inline constexpr auto kCaptureMotionCheckPeriod =
    Typed(Field("Capture Settings", "Timer", &CCaptureSettings::m_motionCheckPeriod,
                FieldConversion::kNumber, 1, INT_MAX, kMinPeriodMs),
          kMinPeriodMs, kMillisecondsPerHour);
// A settle time is capped at 10000 because each wait holds up every camera on the same device.
inline constexpr auto kCaptureChannelSettleTime =
    Field("Capture Settings", "Wait time for channel synchronization",
          &CCaptureSettings::m_channelSettleTime, FieldConversion::kNumber, 0, kMaxChannelSettleMs);
// Typed up to 86400, one day in the record's unit.
inline constexpr auto kCaptureStartDelay =
    Typed(Field("Capture Settings", "Delay", &CCaptureSettings::m_startDelay,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kSecondsPerDay);
inline constexpr auto kCaptureOverlay =
    Field("Capture Settings", "Overlay", &CCaptureSettings::m_overlay, FieldConversion::kNumber);
inline constexpr auto kCaptureImageDir =
    Field("Save Image", "Directory", &CCaptureSettings::m_imageDir, FieldConversion::kText);
inline constexpr auto kCaptureSubFolderTemplate = Field(
    "Save Image", "SubDirectory", &CCaptureSettings::m_subFolderTemplate, FieldConversion::kText);
// Read together with the template above by NewPictureSubFolder; while it is off, that method
// returns an empty string whatever the template holds.
inline constexpr auto kCaptureUseSubFolder = Field(
    "Save Image", "UseSubDirectory", &CCaptureSettings::m_useSubFolder, FieldConversion::kNumber);
inline constexpr auto kCaptureUseMask =
    Field("Save Image", "Use Mask", &CCaptureSettings::m_useMask, FieldConversion::kNumber);
inline constexpr auto kCaptureInactivityOn =
    Field("Inactivity", "Enable", &CCaptureSettings::m_inactivityOn, FieldConversion::kNumber);
// Pairs with the threshold row below: the flag says whether the inactivity threshold is fixed.
inline constexpr auto kCaptureInactivityFixedThreshold =
    Field("Inactivity", "Fix Trigger", &CCaptureSettings::m_inactivityFixedThreshold,
          FieldConversion::kNumber);
inline constexpr auto kCaptureInactivityOffset = Typed(
    Field("Inactivity", "Offset", &CCaptureSettings::m_inactivityOffset, FieldConversion::kNumber),
    0, kMaxTypedPercent);
// Kept as a signed dword, so the file may hold either form of an unsigned value (-1 or
// 4294967295). A user types only 0 to 1,000,000,000.
inline constexpr auto kCaptureInactivityThreshold =
    Typed(Field("Inactivity", "Trigger", &CCaptureSettings::m_inactivityThreshold,
                FieldConversion::kSignedDword, INT_MIN, UINT_MAX),
          0, kMaxTypedLevel);
// Typed up to 604800, seven days' worth of seconds.
inline constexpr auto kCaptureInactivityTime =
    Typed(Field("Inactivity", "Timeout", &CCaptureSettings::m_inactivityTime,
                FieldConversion::kSignedDword, INT_MIN, UINT_MAX),
          0, 7 * kSecondsPerDay);
inline constexpr auto kCaptureAlarmRecording =
    Field("AVI", "Capture AVI", &CCaptureSettings::m_alarmRecording, FieldConversion::kNumber);
// Typed in milliseconds up to 86,400,000, one day. In the file it keeps the signed-dword form.
inline constexpr auto kCaptureRecordingAfterMotion =
    Typed(Field("AVI", "Include next seconds", &CCaptureSettings::m_recordingAfterMotion,
                FieldConversion::kSignedDword, INT_MIN, UINT_MAX),
          0, kMillisecondsPerDay);
inline constexpr auto kCaptureRecordSound =
    Field("AVI", "Add Sound", &CCaptureSettings::m_recordSound, FieldConversion::kNumber);
inline constexpr auto kCaptureSoundDevice =
    Field("AVI", "Sound Device", &CCaptureSettings::m_soundDevice, FieldConversion::kText);
inline constexpr auto kCaptureSoundFormat =
    Field("AVI", "Sound Format", &CCaptureSettings::m_soundFormat, FieldConversion::kText);
inline constexpr auto kCaptureDisconnectIfStopped =
    Field("Capture Settings", "Disconnect If Stopped", &CCaptureSettings::m_disconnectIfStopped,
          FieldConversion::kNumber);
inline constexpr auto kCaptureViewMode =
    Field("Capture Settings", "View Mode", &CCaptureSettings::m_viewMode, FieldConversion::kNumber);
inline constexpr auto kCaptureRotateMirror =
    Field("Capture Settings", "Rotate and Mirrored", &CCaptureSettings::m_rotateMirror,
          FieldConversion::kNumber);
inline constexpr auto kCaptureReconnectAfter =
    Field("Capture Settings", "Reconnect if frames lost", &CCaptureSettings::m_reconnectAfter,
          FieldConversion::kNumber, 0, INT_MAX);
// A kThreshold row: the file holds it only while it is fixed, and a value found in the file fixes
// it. It is typed from 0 to 1,000,000,000, and the file accepts the whole int range.
inline constexpr auto kCaptureMotionThreshold =
    Typed(Field("Capture Settings", "Trigger", &CCaptureSettings::m_motionThreshold,
                FieldConversion::kThreshold),
          0, kMaxTypedLevel);
inline constexpr auto kEventPlaySound =
    Field("Play Sound", "Enable", &CEventSettings::m_playSound, FieldConversion::kNumber);
inline constexpr auto kEventSaveImages =
    Field("Save Image", "Enable", &CEventSettings::m_saveImages, FieldConversion::kNumber);
inline constexpr auto kEventTimerPictures =
    Field("Save Image", "Use Timer", &CEventSettings::m_timerPictures, FieldConversion::kNumber);
inline constexpr auto kEventSoundFile =
    Field("Play Sound", "File", &CEventSettings::m_soundFile, FieldConversion::kText);
inline constexpr auto kEventPostAlarmPictures =
    Typed(Field("Save Image", "Continuously", &CEventSettings::m_postAlarmPictures,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedPictures);
// Capped at 1000 because each ring picture is a whole frame held in memory; 1001 in the file is
// out of range.
inline constexpr auto kEventPreAlarmPictures =
    Field("Save Image", "SavePreEvent", &CEventSettings::m_preAlarmPictures,
          FieldConversion::kNumber, 0, kMaxRingPictures);
inline constexpr auto kEventLimitMotionPictures =
    Field("Save Image", "Save Last Only", &CEventSettings::m_limitMotionPictures,
          FieldConversion::kNumber);
inline constexpr auto kEventLimitTimerPictures =
    Field("Save Image", "Save Last Only Time Scheduled", &CEventSettings::m_limitTimerPictures,
          FieldConversion::kNumber);
inline constexpr auto kEventMotionPicturesKept =
    Typed(Field("Save Image", "Nbr Of Saved Images", &CEventSettings::m_motionPicturesKept,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedPictures);
inline constexpr auto kEventTimerPicturesKept =
    Typed(Field("Save Image", "Nbr Of Saved Images Time Scheduled",
                &CEventSettings::m_timerPicturesKept, FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedPictures);
// Read from the file as seconds and kept in milliseconds. Any int passes the stored check, the
// floor of 10 ms applies when monitoring starts, and a user types 10 to 86,400,000.
inline constexpr auto kEventTimerPeriod =
    Typed(Field("Save Image", "Timer", &CEventSettings::m_timerPeriod, FieldConversion::kSeconds,
                INT_MIN, INT_MAX, kMinPeriodMs),
          kMinPeriodMs, kMillisecondsPerDay);
inline constexpr auto kEventPicturePeriodDuringMotion =
    Field("Save Image", "Timer for Saving while Motion",
          &CEventSettings::m_picturePeriodDuringMotion, FieldConversion::kNumber);
// Image types 0 to 2; this is the field SaveFormat returns.
inline constexpr auto kEventImageType = Field("Save Image", "Type", &CEventSettings::m_imageType,
                                              FieldConversion::kNumber, 0, kLastImageType);
// Quality 0 to 100, inclusive.
inline constexpr auto kEventJpegQuality =
    Field("Save Image", "Quality", &CEventSettings::m_jpegQuality, FieldConversion::kNumber, 0,
          kMaxJpegQuality);
inline constexpr auto kEventStaticNameForMotion =
    Field("Save Image", "Use static filename for motion detection",
          &CEventSettings::m_staticNameForMotion, FieldConversion::kNumber);
inline constexpr auto kEventStaticNameForTimer =
    Field("Save Image", "Use static filename for time scheduled",
          &CEventSettings::m_staticNameForTimer, FieldConversion::kNumber);
inline constexpr auto kEventMotionStaticName =
    Field("Save Image", "Static filename for motion detection", &CEventSettings::m_motionStaticName,
          FieldConversion::kText);
inline constexpr auto kEventTimerStaticName =
    Field("Save Image", "Static filename for time scheduled", &CEventSettings::m_timerStaticName,
          FieldConversion::kText);
inline constexpr auto kEventAddTitle =
    Field("Save Image", "Add Title", &CEventSettings::m_addTitle, FieldConversion::kNumber);
// Colors are kept as signed dwords, so a value with the top bit set, such as 4294967295, is
// written as -1 and read back either way.
inline constexpr auto kEventTextColor =
    Field("Save Image", "Text Color", &CEventSettings::m_textColor, FieldConversion::kSignedDword,
          INT_MIN, UINT_MAX);
inline constexpr auto kEventBackgroundColor =
    Field("Save Image", "Background Color", &CEventSettings::m_backgroundColor,
          FieldConversion::kSignedDword, INT_MIN, UINT_MAX);
// Read from a group of fourteen keys and taken only when all of them are present; otherwise the
// record keeps its default font.
inline constexpr auto kEventTitleFont =
    Field("Save Image", "Text Font", &CEventSettings::m_titleFont, FieldConversion::kFont);
inline constexpr auto kEventTitleText =
    Field("Save Image", "Image Title", &CEventSettings::m_titleText, FieldConversion::kText);
inline constexpr auto kEventTitlePosition = Field(
    "Save Image", "Title Position", &CEventSettings::m_titlePosition, FieldConversion::kNumber);
inline constexpr auto kEventAddLogo =
    Field("Save Image", "Add Logo", &CEventSettings::m_addLogo, FieldConversion::kNumber);
inline constexpr auto kEventTransparentLogo = Field(
    "Save Image", "Transparent Logo", &CEventSettings::m_transparentLogo, FieldConversion::kNumber);
inline constexpr auto kEventLogoFile =
    Field("Save Image", "Logo Image", &CEventSettings::m_logoFile, FieldConversion::kText);
// The key must match the file exactly; changing its text would stop this color from being read
// from existing camera files.
inline constexpr auto kEventTransparentColor =
    Field("Save Image", "Transparen Color", &CEventSettings::m_transparentColor,
          FieldConversion::kSignedDword, INT_MIN, UINT_MAX);
// A point, kept in the kPoint form rather than as a single number.
inline constexpr auto kEventLogoPosition =
    Field("Save Image", "Logo Position", &CEventSettings::m_logoPosition, FieldConversion::kPoint);
inline constexpr auto kEventTextAlignment = Field(
    "Save Image", "Text Alignment", &CEventSettings::m_textAlignment, FieldConversion::kNumber);
// A capture record row that sits among the event rows. The rows follow the order the file writes
// them, so moving it changes where it is written.
inline constexpr auto kCaptureInactivityImagesKept =
    Typed(Field("Inactivity", "Nbr Of Saved Images", &CCaptureSettings::m_inactivityImagesKept,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedPictures);
// Free space in megabytes; typed up to 10,000,000, and any non-negative int is kept from the file.
inline constexpr auto kEventFreeSpaceMinimum =
    Typed(Field("Save Image", "MB remain", &CEventSettings::m_freeSpaceMinimum,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedMegabytes);
inline constexpr auto kEventDeleteByAge =
    Field("Save Image", "DelFileByTime", &CEventSettings::m_deleteByAge, FieldConversion::kNumber);
// Age in days; typed up to 36500 and kept up to INT_MAX.
inline constexpr auto kEventMaximumAge =
    Typed(Field("Save Image", "DelFileDays", &CEventSettings::m_maximumAge,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedDays);
inline constexpr auto kEventDeleteBySize =
    Field("Save Image", "DelFileBySize", &CEventSettings::m_deleteBySize, FieldConversion::kNumber);
// Unlike the free space row, no stored minimum is given, so a negative size from the file passes
// InRange; a user types only 0 to 10,000,000.
inline constexpr auto kEventMaximumSize = Typed(
    Field("Save Image", "DelFileSize", &CEventSettings::m_maximumSize, FieldConversion::kNumber), 0,
    kMaxTypedMegabytes);
inline constexpr auto kSwitchTriggerFlags =
    Field("External Trigger", "Flags", &CSwitchSettings::m_triggerFlags, FieldConversion::kNumber);
inline constexpr auto kSwitchTriggerChannel =
    Field("External Trigger", "Pin", &CSwitchSettings::m_triggerChannel, FieldConversion::kNumber);
inline constexpr auto kSwitchSwitchFlags =
    Field("External Switch", "Flags", &CSwitchSettings::m_switchFlags, FieldConversion::kNumber);
inline constexpr auto kSwitchSwitchChannel =
    Field("External Switch", "Pin", &CSwitchSettings::m_switchChannel, FieldConversion::kNumber);
// Same shape as the motion check period: the file accepts 1 to INT_MAX, the floor of 10 applies
// when monitoring starts, and a user types 10 to 3,600,000.
inline constexpr auto kSwitchTriggerPollPeriod =
    Typed(Field("External Switch", "Timer", &CSwitchSettings::m_triggerPollPeriod,
                FieldConversion::kNumber, 1, INT_MAX, kMinPeriodMs),
          kMinPeriodMs, kMillisecondsPerHour);
// Typed up to 1,000,000 and kept up to INT_MAX; a negative count from the file is out of range.
inline constexpr auto kSwitchTriggerHold =
    Typed(Field("External Switch", "Continuously", &CSwitchSettings::m_triggerHold,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedPictures);
inline constexpr auto kSwitchTriggerPicturesKept =
    Typed(Field("External Switch", "Save Last Only", &CSwitchSettings::m_triggerPicturesKept,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedPictures);
// Another ring of whole frames, capped at 1000 like the pre-alarm pictures.
inline constexpr auto kSwitchPreTriggerPictures =
    Field("External Switch", "SavePreEvent", &CSwitchSettings::m_preTriggerPictures,
          FieldConversion::kNumber, 0, kMaxRingPictures);
inline constexpr auto kEventMinimizeForeground = Field(
    "Minimize Window", "Enable", &CEventSettings::m_minimizeForeground, FieldConversion::kNumber);
// No stored minimum: the file may hold a negative rate limit, while a user types 0 to 86400.
inline constexpr auto kEventMinimizeRateLimit =
    Typed(Field("Minimize Window", "Timeout", &CEventSettings::m_minimizeRateLimit,
                FieldConversion::kNumber),
          0, kSecondsPerDay);
inline constexpr auto kEventSendMail =
    Field("Send Mail", "Enable", &CEventSettings::m_sendMail, FieldConversion::kNumber);
inline constexpr auto kEventMailRateLimitOn =
    Field("Send Mail", "Use Timeout", &CEventSettings::m_mailRateLimitOn, FieldConversion::kNumber);
// The same ranges as the minimize rate limit: the whole int range in the file and 0 to 86400
// typed.
inline constexpr auto kEventMailRateLimit =
    Typed(Field("Send Mail", "Timeout", &CEventSettings::m_mailRateLimit, FieldConversion::kNumber),
          0, kSecondsPerDay);
// Several lines kept on one line of the file, through EscapeLineText, so a line feed in the
// message cannot start a new key.
inline constexpr auto kEventMailText =
    Field("Send Mail", "MailMessage", &CEventSettings::m_mailText, FieldConversion::kLines);
inline constexpr auto kEventMailSubject =
    Field("Send Mail", "Subject", &CEventSettings::m_mailSubject, FieldConversion::kText);
// Comma-separated in the file.
inline constexpr auto kEventMailRecipients =
    Field("Send Mail", "MailAddresses", &CEventSettings::m_mailRecipients, FieldConversion::kList);
// Pictures per mail: typed 0 to 1,000,000 and kept up to INT_MAX.
inline constexpr auto kEventPicturesPerMail =
    Typed(Field("Send Mail", "AttachImage", &CEventSettings::m_picturesPerMail,
                FieldConversion::kNumber, 0, INT_MAX),
          0, kMaxTypedPictures);
inline constexpr auto kEventMailOverDialUp =
    Field("Send Mail", "Use DialIn", &CEventSettings::m_mailOverDialUp, FieldConversion::kNumber);
inline constexpr auto kEventMailServer =
    Field("Send Mail", "MailServer", &CEventSettings::m_mailServer, FieldConversion::kText);
inline constexpr auto kEventSender =
    Field("Send Mail", "Sender", &CEventSettings::m_sender, FieldConversion::kText);
inline constexpr auto kEventUseSmtp =
    Field("Send Mail", "SMTP", &CEventSettings::m_useSmtp, FieldConversion::kNumber);
inline constexpr auto kEventMailUser =
    Field("Send Mail", "MailUser", &CEventSettings::m_mailUser, FieldConversion::kText);
inline constexpr auto kEventMailPassword =
    Field("Send Mail", "MailPassword", &CEventSettings::m_mailPassword, FieldConversion::kPassword);
inline constexpr auto kEventRunProgram =
    Field("Run Program", "Enable", &CEventSettings::m_runProgram, FieldConversion::kNumber);
inline constexpr auto kEventRunRateLimitOn = Field(
    "Run Program", "Use Timeout", &CEventSettings::m_runRateLimitOn, FieldConversion::kNumber);
inline constexpr auto kEventCommandLine =
    Field("Run Program", "CommandLine", &CEventSettings::m_commandLine, FieldConversion::kText);
inline constexpr auto kEventProgram =
    Field("Run Program", "Program", &CEventSettings::m_program, FieldConversion::kText);
inline constexpr auto kEventRunRateLimit = Typed(
    Field("Run Program", "Timeout", &CEventSettings::m_runRateLimit, FieldConversion::kNumber), 0,
    kSecondsPerDay);
inline constexpr auto kEventNetSend =
    Field("Send Message", "Enable", &CEventSettings::m_netSend, FieldConversion::kNumber);
inline constexpr auto kEventNetSendRateLimitOn = Field(
    "Send Message", "Use Timeout", &CEventSettings::m_netSendRateLimitOn, FieldConversion::kNumber);
// Several lines kept on one line of the file, like the mail text.
inline constexpr auto kEventNetSendText =
    Field("Send Message", "MsgMessage", &CEventSettings::m_netSendText, FieldConversion::kLines);
inline constexpr auto kEventNetSendRateLimit = Typed(
    Field("Send Message", "Timeout", &CEventSettings::m_netSendRateLimit, FieldConversion::kNumber),
    0, kSecondsPerDay);
// Comma-separated, like the mail recipients.
inline constexpr auto kEventNetSendRecipients = Field(
    "Send Message", "MsgAddresses", &CEventSettings::m_netSendRecipients, FieldConversion::kList);
inline constexpr auto kEventNetSendOverDialUp = Field(
    "Send Message", "Use DialIn", &CEventSettings::m_netSendOverDialUp, FieldConversion::kNumber);
inline constexpr auto kEventBringToForeground = Field(
    "Set To Foreground", "Enable", &CEventSettings::m_bringToForeground, FieldConversion::kNumber);
inline constexpr auto kHtmlTemplateFile =
    Field("HTML Settings", "Source File", &CHtmlSettings::m_templateFile, FieldConversion::kText);
inline constexpr auto kHtmlPageName =
    Field("HTML Settings", "Destination Name", &CHtmlSettings::m_pageName, FieldConversion::kText);
inline constexpr auto kHtmlStaticNames =
    Field("HTML Settings", "Static Names", &CHtmlSettings::m_staticNames, FieldConversion::kNumber);
inline constexpr auto kUploadUploadOn =
    Field("Upload Settings", "Enable", &CUploadSettings::m_uploadOn, FieldConversion::kNumber);
inline constexpr auto kUploadRateLimitOn = Field(
    "Upload Settings", "Use Timeout", &CUploadSettings::m_rateLimitOn, FieldConversion::kNumber);
// Whole int range in the file and 0 to 86400 typed, like the other rate limits.
inline constexpr auto kUploadRateLimit = Typed(
    Field("Upload Settings", "Timeout", &CUploadSettings::m_rateLimit, FieldConversion::kNumber), 0,
    kSecondsPerDay);
inline constexpr auto kUploadUserName =
    Field("Upload Settings", "User Name", &CUploadSettings::m_userName, FieldConversion::kText);
// Scrambled in the file, like the other kPassword rows.
inline constexpr auto kUploadPassword =
    Field("Upload Settings", "Password", &CUploadSettings::m_password, FieldConversion::kPassword);
inline constexpr auto kUploadServer =
    Field("Upload Settings", "Server Name", &CUploadSettings::m_server, FieldConversion::kText);
inline constexpr auto kUploadServerFolder =
    Field("Upload Settings", "Server Directory", &CUploadSettings::m_serverFolder,
          FieldConversion::kText);
inline constexpr auto kUploadOverDialUp = Field(
    "Upload Settings", "Use DialIn", &CUploadSettings::m_overDialUp, FieldConversion::kNumber);
inline constexpr auto kUploadDeleteOldFiles =
    Field("Upload Settings", "Delete Old Files", &CUploadSettings::m_deleteOldFiles,
          FieldConversion::kNumber);
inline constexpr auto kRasEntry =
    Field("RAS Settings", "Entry", &CRasSettings::m_entry, FieldConversion::kText);
inline constexpr auto kRasUserName =
    Field("RAS Settings", "UserName", &CRasSettings::m_userName, FieldConversion::kText);
// Scrambled in the file; the entry, user name and domain around it are plain text.
inline constexpr auto kRasPassword =
    Field("RAS Settings", "Password", &CRasSettings::m_password, FieldConversion::kPassword);
inline constexpr auto kRasDomain =
    Field("RAS Settings", "Domain", &CRasSettings::m_domain, FieldConversion::kText);

} // namespace qm
