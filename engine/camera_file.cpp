/*
 * Maps every camera setting to one key of an INI-style file through a table of Key rows built
 * once. Each row pairs a write function, which reads the camera through a ConstCamera view, with a
 * read function that fills a Camera view and reports whether the value was usable. FieldKey picks
 * the key kind from a settings row's value type and conversion. Access turns the row's member
 * pointer into a lambda that finds the right record through RecordIn. The public functions work on
 * a copy of the records and walk the table in order; reading then fixes up a few fields and puts
 * the copy back in one step.
 */
#include "engine/camera_file.h"

#include "engine/app_services.h"
#include "engine/camera_settings_fields.h"
#include "engine/ini_file.h"
#include "engine/password_scrambler.h"
#include "engine/quillmere_doc.h"
#include "engine/schedule_entry.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/text_escape.h"

#include <charconv>
#include <climits>
#include <functional>
#include <limits>

namespace {

// What the file holds: the records and the camera's own fields (the schedule, "Auto Start").
struct Camera {
    // References, not copies: the read functions write through them into the caller's record set,
    // the document and the problem list, which must all outlive the Camera.
    CCameraRecordSet& records;
    CQuillmereDoc& doc;
    // Entries of a list key that were left out, "[section] key".
    std::vector<std::string>& dropped;
};
// The read-only view the write functions get; through it the Access lambdas yield const
// references, so writing a file cannot change a field.
struct ConstCamera {
    const CCameraRecordSet& records;
    const CQuillmereDoc& doc;
};

// The device name prefix of old camera files for a picture fetched from an address.
constexpr char kUrlPrefix[] = "WebCam:";

// Inclusive bounds a number read from the file must lie within. They are doubles, so one
// comparison serves integer and floating fields. The defaults are int's limits, but FieldKey
// always sets both from the row.
struct Range {
    double min = INT_MIN;
    double max = INT_MAX;
};

// One key of the file: how it is written from the document and read into it. read returns
// false for a value that cannot be used; the field is then left alone.
struct Key {
    // section and name place the key in the file and name it in problem reports as "[section]
    // name".
    const char* section;
    const char* name;
    std::function<void(CIniFile&, const Key&, const ConstCamera&)> write;
    std::function<bool(const CIniFile&, const Key&, Camera&)> read;
};

// The record of the camera that holds a field of a row.
template <typename Record, typename Document> auto& RecordIn(Document& camera) {
    // is_base_of_v holds for CCaptureSettings itself and for any of its base classes, so a field
    // declared in a base of the capture record is found in m_captureSettings.
    if constexpr (std::is_base_of_v<Record, CCaptureSettings>) {
        return camera.records.m_captureSettings;
    } else if constexpr (std::is_same_v<Record, CEventSettings>) {
        return camera.records.m_eventSettings;
    } else if constexpr (std::is_same_v<Record, CSwitchSettings>) {
        return camera.records.m_switchSettings;
    } else if constexpr (std::is_same_v<Record, CUploadSettings>) {
        return camera.records.m_uploadSettings;
    } else if constexpr (std::is_same_v<Record, CHtmlSettings>) {
        return camera.records.m_htmlSettings;
    } else if constexpr (std::is_same_v<Record, CRasSettings>) {
        return camera.records.m_rasSettings;
    } else {
        // Any other record type fails to compile; rows of CQuillmereDoc reach the document's own
        // fields directly, outside the record set.
        static_assert(std::is_same_v<Record, CQuillmereDoc>);
        return camera.doc;
    }
}

template <typename Record, typename Value>
auto Access(const qm::CameraSettingsField<Record, Value>& row) {
    // Captures only the member pointer. The generic parameter lets one lambda serve both Camera
    // and ConstCamera, and through the latter it returns a const reference because its records and
    // doc are const.
    return [field = row.m_field](auto& camera) -> auto& {
        return RecordIn<Record>(camera).*field;
    };
}

// Reads the key as a number between min and max into the field; false for a value that is not
// such a number, which leaves the field alone.
template <typename Number, typename Access>
bool ReadNumber(const CIniFile& file, const Key& key, Camera& camera, Access access, double min,
                double max) {
    std::string text;
    // A missing key is not a problem: the field keeps its default or template value and the key is
    // not reported.
    if (!file.ReadString(key.section, key.name, text)) {
        return true;
    }
    Number value{};
    const char* end = text.data() + text.size();
    // from_chars accepts no leading blanks or plus sign, and the whole text must be consumed:
    // "12x" stops at 'x', so rest != end and the value is refused.
    auto [rest, error] = std::from_chars(text.data(), end, value);
    // Written as a negated conjunction so that a parsed NaN, which compares false both ways, is
    // refused too. With min 0 and max 100, "101" and "-1" fail and "100" passes.
    if (error != std::errc() || rest != end ||
        !(static_cast<double>(value) >= min && static_cast<double>(value) <= max)) {
        return false;
    }
    // The range check comes before this conversion to the field's own type, so a row's bounds must
    // lie within that type for the cast to keep the value.
    access(camera) = static_cast<std::remove_reference_t<decltype(access(camera))>>(value);
    return true;
}

template <typename Access>
Key IntKey(const char* section, const char* name, Access access, Range range) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                // Every integer field passes through int on writing, whatever type the record
                // stores it in.
                file.WriteInt(key.section, key.name, static_cast<int>(access(camera)));
            },
            [access, range](const CIniFile& file, const Key& key, Camera& camera) {
                // Parsed as long long, so bounds wider than int can still be honoured by the range
                // check.
                return ReadNumber<long long>(file, key, camera, access, range.min, range.max);
            }};
}

// Written as a signed number, as the file has always held it: 4294967295 stands as -1.
template <typename Access>
Key DwordKey(const char* section, const char* name, Access access, Range range) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                file.WriteDword(key.section, key.name, access(camera));
            },
            [access, range](const CIniFile& file, const Key& key, Camera& camera) {
                // long long holds both -1 and 4294967295, so the row's range decides which
                // spelling of the same DWORD is accepted.
                return ReadNumber<long long>(file, key, camera, access, range.min, range.max);
            }};
}

template <typename Access>
Key FloatKey(const char* section, const char* name, Access access, Range range) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                file.WriteFloat(key.section, key.name, access(camera));
            },
            [access, range](const CIniFile& file, const Key& key, Camera& camera) {
                // Parsed as double and range-checked before being narrowed to the field's floating
                // type.
                return ReadNumber<double>(file, key, camera, access, range.min, range.max);
            }};
}

template <typename Access> Key TextKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                file.WriteString(key.section, key.name, access(camera));
            },
            [access](const CIniFile& file, const Key& key, Camera& camera) {
                // Reads straight into the field and always returns true, so a text key is never
                // listed as unusable.
                file.ReadString(key.section, key.name, access(camera));
                return true;
            }};
}

// Texts of several lines, which a line of the file cannot hold as they are.
template <typename Access> Key LinesKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                // Escaping keeps a text with line breaks on one file line; UnescapeLineText on
                // reading turns it back.
                file.WriteString(key.section, key.name, qm::EscapeLineText(access(camera)));
            },
            [access](const CIniFile& file, const Key& key, Camera& camera) {
                std::string text;
                if (file.ReadString(key.section, key.name, text)) {
                    access(camera) = qm::UnescapeLineText(text);
                }
                return true;
            }};
}

template <typename Access> Key PasswordKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                // Only the scrambled form reaches the file; on reading, a missing key leaves the
                // password as it was.
                file.WriteString(key.section, key.name, ScramblePassword(access(camera)));
            },
            [access](const CIniFile& file, const Key& key, Camera& camera) {
                std::string stored;
                if (file.ReadString(key.section, key.name, stored)) {
                    access(camera) = UnscramblePassword(stored);
                }
                return true;
            }};
}

template <typename Access> Key ListKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                file.WriteStringList(key.section, key.name, access(camera));
            },
            [access](const CIniFile& file, const Key& key, Camera& camera) {
                // Always true: entries of a list are never reported as unusable.
                file.ReadStringList(key.section, key.name, access(camera));
                return true;
            }};
}

template <typename Access> Key PointKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                file.WritePoint(key.section, key.name, access(camera));
            },
            [access](const CIniFile& file, const Key& key, Camera& camera) {
                file.ReadPoint(key.section, key.name, access(camera));
                return true;
            }};
}

// Fourteen keys; the font changes only when all of them are there.
template <typename Access> Key FontKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const ConstCamera& camera) {
                file.WriteFont(key.section, key.name, access(camera));
            },
            [access](const CIniFile& file, const Key& key, Camera& camera) {
                // Reads into a copy seeded with the current font and assigns it only when ReadFont
                // succeeds, so a font with only some of its keys never half-changes the field.
                LOGFONT font = access(camera);
                if (file.ReadFont(key.section, key.name, font)) {
                    access(camera) = font;
                }
                return true;
            }};
}

// The motion threshold is stored only while it is fixed; a stored threshold fixes it.
Key ThresholdKey(const char* section, const char* name, Range range) {
    return {section, name,
            [](CIniFile& file, const Key& key, const ConstCamera& camera) {
                const CCaptureSettings& capture = camera.records.m_captureSettings;
                // A threshold that is not fixed is written as 0, which reading takes as not fixed.
                // Example: a fixed threshold of 40 writes 40; an unfixed 40 writes 0.
                file.WriteDword(key.section, key.name,
                                capture.m_fixedThreshold ? capture.m_motionThreshold : 0);
            },
            [range](const CIniFile& file, const Key& key, Camera& camera) {
                // Reuses DwordKey's reader on the threshold field itself, not the row's access, so
                // range checking and reporting match an ordinary DWORD key.
                bool usable = DwordKey(
                                  key.section, key.name, [](auto& camera) -> auto& {
                                      return camera.records.m_captureSettings.m_motionThreshold;
                                  },
                                  range)
                                  .read(file, key, camera);
                // Set after every read, whether the key was missing, refused or taken. The flag
                // follows the resulting threshold: 0 gives an unfixed threshold, 40 a fixed one.
                camera.records.m_captureSettings.m_fixedThreshold =
                    camera.records.m_captureSettings.m_motionThreshold != 0;
                return usable;
            }};
}

// Seconds with six decimals in the file, milliseconds in the record.
Key TimerPeriodKey(const char* section, const char* name) {
    return {section, name,
            [](CIniFile& file, const Key& key, const ConstCamera& camera) {
                file.WriteString(key.section, key.name,
                                 TimerPeriodToText(camera.records.m_eventSettings.m_timerPeriod));
            },
            [](const CIniFile& file, const Key& key, Camera& camera) {
                std::string seconds;
                if (file.ReadString(key.section, key.name, seconds)) {
                    // Any text present goes to TimerPeriodFromText, and this reader never reports
                    // the key as unusable.
                    camera.records.m_eventSettings.m_timerPeriod = TimerPeriodFromText(seconds);
                }
                return true;
            }};
}

// The device's picture controls as "id=value" pairs joined by commas. A value that does not
// parse whole leaves the kept controls as they were.
Key DeviceControlsKey() {
    return {"Capture Settings", "Device Controls",
            [](CIniFile& file, const Key& key, const ConstCamera& camera) {
                std::string text;
                for (const CDeviceControlSetting& control :
                     camera.records.m_captureSettings.m_deviceControls) {
                    // A comma goes before every control but the first: controls {3,10} and {7,-2}
                    // give "3=10,7=-2".
                    text += (text.empty() ? "" : ",") + std::to_string(control.id) + "=" +
                            std::to_string(control.value);
                }
                file.WriteString(key.section, key.name, text);
            },
            [](const CIniFile& file, const Key& key, Camera& camera) {
                std::string text;
                if (!file.ReadString(key.section, key.name, text)) {
                    return true;
                }
                // Pairs are gathered in a separate list and assigned only at the end, so one bad
                // pair leaves the kept controls untouched.
                std::vector<CDeviceControlSetting> controls;
                const char* next = text.data();
                const char* end = text.data() + text.size();
                while (next != end) {
                    CDeviceControlSetting control;
                    auto [afterId, idError] = std::from_chars(next, end, control.id);
                    // Each id must be followed directly by '='; "3 =10" or a bare "3" refuses the
                    // whole key.
                    if (idError != std::errc() || afterId == end || *afterId != '=') {
                        return false;
                    }
                    auto [afterValue, valueError] =
                        std::from_chars(afterId + 1, end, control.value);
                    // After a value only a comma or the end of the text may follow.
                    if (valueError != std::errc() || (afterValue != end && *afterValue != ',')) {
                        return false;
                    }
                    controls.push_back(control);
                    // Steps past the comma. A trailing comma ends the loop, so "3=10," reads as
                    // one control, and an empty value reads as no controls at all.
                    next = afterValue == end ? end : afterValue + 1;
                }
                camera.records.m_captureSettings.m_deviceControls = std::move(controls);
                return true;
            }};
}

Key ProgramVersionKey() {
    return {"Gerneral", "Program",
            [](CIniFile& file, const Key& key, const ConstCamera&) {
                // Every written file gets the running program's version; reading ignores the key
                // and always succeeds.
                file.WriteString(key.section, key.name, kProgramFileVersion);
            },
            [](const CIniFile&, const Key&, Camera&) { return true; }};
}

// "Time 1", "Time 2", ... and after the last entry one more number with an empty value, which
// ends the list for readers; entries that do not parse are dropped and reported by their own
// key, so the file as a whole still reads.
Key ScheduleKey() {
    // Both functions build their "Time N" key names themselves; the name here is not used by them.
    return {"Time Activity", "Time %d",
            [](CIniFile& file, const Key& key, const ConstCamera& camera) {
                size_t number = 1;
                for (const auto& entry : camera.doc.m_schedule) {
                    file.WriteString(key.section, "Time " + std::to_string(number++),
                                     entry->ToText());
                }
                // The empty terminator: with two entries, "Time 3" is written empty, so reading
                // stops there even if the file still holds "Time 4" from a longer list written
                // before.
                file.WriteString(key.section, "Time " + std::to_string(number), "");
            },
            [](const CIniFile& file, const Key& key, Camera& camera) {
                // Cleared first, even when the file has no schedule at all, so the result holds
                // only the file's entries.
                camera.doc.m_schedule.clear();
                std::string text;
                // Stops at the first missing or empty key. Example: Time 1 valid, Time 2 not
                // parsing, Time 3 valid, Time 4 empty gives two entries and reports "[Time
                // Activity] Time 2" as dropped.
                for (int number = 1;
                     file.ReadString(key.section, "Time " + std::to_string(number), text) &&
                     !text.empty();
                     ++number) {
                    auto entry = std::make_unique<CScheduleEntry>();
                    if (entry->FromText(text)) {
                        camera.doc.m_schedule.push_back(std::move(entry));
                    } else {
                        camera.dropped.push_back("[" + std::string(key.section) + "] Time " +
                                                 std::to_string(number));
                    }
                }
                // Always true: entries that do not parse go to dropped, never to unusable.
                return true;
            }};
}

// The key of a row, by its value's type and conversion.
template <typename Record, typename Value>
Key FieldKey(const qm::CameraSettingsField<Record, Value>& row) {
    using qm::FieldConversion;
    const char* section = row.m_section;
    const char* name = row.m_key;
    const Range range{row.m_min, row.m_max};
    auto access = Access(row);
    // The branch is chosen at compile time from the field's type; only the string and integer
    // branches then look at the row's conversion at run time.
    if constexpr (std::is_same_v<Value, std::string>) {
        switch (row.m_conversion) {
        case FieldConversion::kLines:
            return LinesKey(section, name, access);
        case FieldConversion::kPassword:
            return PasswordKey(section, name, access);
        default:
            return TextKey(section, name, access);
        }
    } else if constexpr (std::is_same_v<Value, std::vector<std::string>>) {
        return ListKey(section, name, access);
    } else if constexpr (std::is_same_v<Value, POINT>) {
        return PointKey(section, name, access);
    } else if constexpr (std::is_same_v<Value, LOGFONT>) {
        return FontKey(section, name, access);
    } else if constexpr (std::is_floating_point_v<Value>) {
        // Any floating type becomes a float key, whatever its conversion.
        return FloatKey(section, name, access, range);
    } else {
        switch (row.m_conversion) {
        case FieldConversion::kSignedDword:
            return DwordKey(section, name, access, range);
        case FieldConversion::kThreshold:
            // ThresholdKey and TimerPeriodKey reach their fixed fields directly and do not use
            // access.
            return ThresholdKey(section, name, range);
        case FieldConversion::kSeconds:
            return TimerPeriodKey(section, name);
        default:
            // Any other conversion falls back to a plain int key.
            return IntKey(section, name, access, range);
        }
    }
}

const std::vector<Key>& CameraKeys() {
    using namespace qm;
    // Built on the first call and shared afterwards; C++ initializes a function-local static once,
    // even with concurrent first callers. Reading and writing both walk the keys in this order, so
    // a key read later sees the fields that earlier keys filled.
    static const std::vector<Key> keys = {
        ProgramVersionKey(),
        FieldKey(kDocAutoStart),
        FieldKey(kCaptureDeviceName),
        FieldKey(kCaptureDownloadUser),
        FieldKey(kCaptureDownloadPassword),
        FieldKey(kCaptureSourceType),
        FieldKey(kCaptureInput),
        FieldKey(kCaptureChannel),
        FieldKey(kCaptureVideoSubChannel),
        FieldKey(kCaptureAudioSubChannel),
        FieldKey(kCaptureHeight),
        FieldKey(kCaptureWidth),
        FieldKey(kCaptureDepth),
        FieldKey(kCaptureMotionDetection),
        FieldKey(kCaptureResetFormat),
        FieldKey(kCaptureSetFrameRate),
        FieldKey(kCaptureFramesPerSecond),
        FieldKey(kCaptureAlarmLimit),
        FieldKey(kCaptureMotionOffset),
        FieldKey(kCaptureMotionCheckPeriod),
        FieldKey(kCaptureChannelSettleTime),
        FieldKey(kCaptureStartDelay),
        FieldKey(kCaptureOverlay),
        DeviceControlsKey(),
        FieldKey(kCaptureImageDir),
        FieldKey(kCaptureSubFolderTemplate),
        FieldKey(kCaptureUseSubFolder),
        FieldKey(kCaptureUseMask),
        FieldKey(kCaptureInactivityOn),
        FieldKey(kCaptureInactivityFixedThreshold),
        FieldKey(kCaptureInactivityOffset),
        FieldKey(kCaptureInactivityThreshold),
        FieldKey(kCaptureInactivityTime),
        FieldKey(kCaptureAlarmRecording),
        FieldKey(kCaptureRecordingAfterMotion),
        FieldKey(kCaptureRecordSound),
        FieldKey(kCaptureSoundDevice),
        FieldKey(kCaptureSoundFormat),
        FieldKey(kCaptureDisconnectIfStopped),
        FieldKey(kCaptureViewMode),
        FieldKey(kCaptureRotateMirror),
        FieldKey(kCaptureReconnectAfter),
        FieldKey(kCaptureMotionThreshold),
        FieldKey(kEventPlaySound),
        FieldKey(kEventSaveImages),
        FieldKey(kEventTimerPictures),
        FieldKey(kEventSoundFile),
        FieldKey(kEventPostAlarmPictures),
        FieldKey(kEventPreAlarmPictures),
        FieldKey(kEventLimitMotionPictures),
        FieldKey(kEventLimitTimerPictures),
        FieldKey(kEventMotionPicturesKept),
        FieldKey(kEventTimerPicturesKept),
        FieldKey(kEventTimerPeriod),
        FieldKey(kEventPicturePeriodDuringMotion),
        FieldKey(kEventImageType),
        FieldKey(kEventJpegQuality),
        FieldKey(kEventStaticNameForMotion),
        FieldKey(kEventStaticNameForTimer),
        FieldKey(kEventMotionStaticName),
        FieldKey(kEventTimerStaticName),
        FieldKey(kEventAddTitle),
        FieldKey(kEventTextColor),
        FieldKey(kEventBackgroundColor),
        FieldKey(kEventTitleFont),
        FieldKey(kEventTitleText),
        FieldKey(kEventTitlePosition),
        FieldKey(kEventAddLogo),
        FieldKey(kEventTransparentLogo),
        FieldKey(kEventLogoFile),
        FieldKey(kEventTransparentColor),
        FieldKey(kEventLogoPosition),
        FieldKey(kEventTextAlignment),
        FieldKey(kCaptureInactivityImagesKept),
        FieldKey(kEventFreeSpaceMinimum),
        FieldKey(kEventDeleteByAge),
        FieldKey(kEventMaximumAge),
        FieldKey(kEventDeleteBySize),
        FieldKey(kEventMaximumSize),
        FieldKey(kSwitchTriggerFlags),
        FieldKey(kSwitchTriggerChannel),
        FieldKey(kSwitchSwitchFlags),
        FieldKey(kSwitchSwitchChannel),
        FieldKey(kSwitchTriggerPollPeriod),
        FieldKey(kSwitchTriggerHold),
        FieldKey(kSwitchTriggerPicturesKept),
        FieldKey(kSwitchPreTriggerPictures),
        FieldKey(kEventMinimizeForeground),
        FieldKey(kEventMinimizeRateLimit),
        FieldKey(kEventSendMail),
        FieldKey(kEventMailRateLimitOn),
        FieldKey(kEventMailRateLimit),
        FieldKey(kEventMailText),
        FieldKey(kEventMailSubject),
        FieldKey(kEventMailRecipients),
        FieldKey(kEventPicturesPerMail),
        FieldKey(kEventMailOverDialUp),
        FieldKey(kEventMailServer),
        FieldKey(kEventSender),
        FieldKey(kEventUseSmtp),
        FieldKey(kEventMailUser),
        FieldKey(kEventMailPassword),
        FieldKey(kEventRunProgram),
        FieldKey(kEventRunRateLimitOn),
        FieldKey(kEventCommandLine),
        FieldKey(kEventProgram),
        FieldKey(kEventRunRateLimit),
        FieldKey(kEventNetSend),
        FieldKey(kEventNetSendRateLimitOn),
        FieldKey(kEventNetSendText),
        FieldKey(kEventNetSendRateLimit),
        FieldKey(kEventNetSendRecipients),
        FieldKey(kEventNetSendOverDialUp),
        FieldKey(kEventBringToForeground),
        ScheduleKey(),
        FieldKey(kHtmlTemplateFile),
        FieldKey(kHtmlPageName),
        FieldKey(kHtmlStaticNames),
        FieldKey(kUploadUploadOn),
        FieldKey(kUploadRateLimitOn),
        FieldKey(kUploadRateLimit),
        FieldKey(kUploadUserName),
        FieldKey(kUploadPassword),
        FieldKey(kUploadServer),
        FieldKey(kUploadServerFolder),
        FieldKey(kUploadOverDialUp),
        FieldKey(kUploadDeleteOldFiles),
        FieldKey(kRasEntry),
        FieldKey(kRasUserName),
        FieldKey(kRasPassword),
        FieldKey(kRasDomain),
    };
    return keys;
}

} // namespace

namespace {

// Works on records that are already a copy, so no lock is held while the file lines are built.
void WriteCameraFile(const CCameraRecordSet& records, const CQuillmereDoc& doc, CIniFile& file) {
    const ConstCamera camera{records, doc};
    for (const Key& key : CameraKeys()) {
        key.write(file, key, camera);
    }
}

CameraFileProblems ReadCameraFile(const CIniFile& file, CCameraRecordSet& records,
                                  CQuillmereDoc& doc) {
    CameraFileProblems problems;
    // problems.dropped is bound by reference, so ScheduleKey's reports land in the value this
    // function returns.
    Camera camera{records, doc, problems.dropped};
    for (const Key& key : CameraKeys()) {
        // A false read leaves that field as it was and records "[section] name". Reading goes on
        // with the next key, so one bad value does not stop the file.
        if (!key.read(file, key, camera)) {
            problems.unusable.push_back("[" + std::string(key.section) + "] " + key.name);
        }
    }

    CCaptureSettings& capture = records.m_captureSettings;
    // Old files named a picture address as the device with the "WebCam:" prefix. The prefix is cut
    // (sizeof counts the terminating zero, hence minus one) and the source type is set instead, so
    // "WebCam:cam1" becomes "cam1".
    if (capture.m_deviceName.starts_with(kUrlPrefix)) {
        capture.m_deviceName.erase(0, sizeof(kUrlPrefix) - 1);
        capture.m_sourceType = kUrlSourceType;
    }
    // The folder read from the file is replaced by what CheckImageDir returns for it and this
    // document.
    capture.m_imageDir = CQuillmereDoc::CheckImageDir(capture.m_imageDir, &doc);
    DWORD bufferType = 0;
    // A BufferType value in the user's profile overrides whatever the file or template held;
    // without that value, the field keeps its value.
    if (CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword("BufferType", bufferType)) {
        capture.m_bufferType = static_cast<int>(bufferType);
    }
    // Upload over dial-up is switched off when dial-up is not available, whatever the file said.
    if (!CQuillmereDoc::IsDialUpAvailable()) {
        records.m_uploadSettings.m_overDialUp = FALSE;
    }
    return problems;
}

} // namespace

void WriteCameraFile(const CQuillmereDoc& doc, CIniFile& file) {
    // The file is written from a copy of the records, so the record lock is not held while the
    // lines are built.
    WriteCameraFile(doc.Records().Copy(), doc, file);
}

CameraFileProblems ReadCameraFile(const CIniFile& file, CQuillmereDoc& doc) {
    // Starting from a copy of the current records keeps the defaults and template values for every
    // key the file lacks.
    CCameraRecordSet records = doc.Records().Copy();
    CameraFileProblems problems = ReadCameraFile(file, records, doc);
    // The read set replaces the live one in one Edit call rather than field by field; the
    // document's own fields, such as the schedule, were already set during the read.
    doc.Records().Edit([&](CCameraRecordSet& live) { live = std::move(records); });
    return problems;
}
