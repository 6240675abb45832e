#include "engine/camera_file.h"

#include "engine/app_services.h"
#include "engine/ini_file.h"
#include "engine/password_scrambler.h"
#include "engine/quillmere_doc.h"
#include "engine/schedule_entry.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <charconv>
#include <climits>
#include <functional>
#include <limits>

namespace {

using Doc = CQuillmereDoc;

// The device name prefix of old camera files for a picture fetched from an address.
constexpr char kUrlPrefix[] = "WebCam:";
constexpr int kLastImageType = 2;
constexpr int kMaxJpegQuality = 100;
constexpr int kMaxFrameSide = 16384;
constexpr int kMaxDepth = 32;
// Every picture of a ring is a whole frame held in memory.
constexpr int kMaxRingPictures = 1000;

struct Range {
    long long min = INT_MIN;
    long long max = INT_MAX;
};
constexpr Range kAnyInt;
constexpr Range kNotNegative{0, INT_MAX};

// One key of the file: how it is written from the document and read into it. read returns
// false for a value that cannot be used; the field is then left alone.
struct Key {
    const char* section;
    const char* name;
    std::function<void(CIniFile&, const Key&, const Doc&)> write;
    std::function<bool(const CIniFile&, const Key&, Doc&)> read;
};

// A field of one of the document's records, for a const or a changeable document.
template <typename Record, typename Base, typename Field>
auto Member(Record Doc::*record, Field Base::*field) {
    return [ record, field ](auto& doc) -> auto& {
        return (doc.*record).*field;
    };
}

template <typename Field> auto DocMember(Field Doc::*field) {
    return [field](auto& doc) -> auto& {
        return doc.*field;
    };
}

// Reads the key as a number between min and max into the field; false for a value that is not
// such a number, which leaves the field alone.
template <typename Number, typename Access>
bool ReadNumber(const CIniFile& file, const Key& key, Doc& doc, Access access, Number min,
                Number max) {
    std::string text;
    if (!file.ReadString(key.section, key.name, text)) {
        return true;
    }
    Number value{};
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end || !(value >= min && value <= max)) {
        return false;
    }
    access(doc) = static_cast<std::remove_reference_t<decltype(access(doc))>>(value);
    return true;
}

template <typename Access>
Key IntKey(const char* section, const char* name, Access access, Range range = kAnyInt) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteInt(key.section, key.name, static_cast<int>(access(doc)));
            },
            [access, range](const CIniFile& file, const Key& key, Doc& doc) {
                return ReadNumber(file, key, doc, access, range.min, range.max);
            }};
}

// Written as a signed number, as the file has always held it: 4294967295 stands as -1.
template <typename Access> Key DwordKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteDword(key.section, key.name, access(doc));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                return ReadNumber<long long>(file, key, doc, access, INT_MIN, UINT_MAX);
            }};
}

template <typename Access> Key FloatKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteFloat(key.section, key.name, access(doc));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                return ReadNumber<double>(file, key, doc, access, 0,
                                          std::numeric_limits<float>::max());
            }};
}

template <typename Access> Key TextKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteString(key.section, key.name, access(doc));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                file.ReadString(key.section, key.name, access(doc));
                return true;
            }};
}

// Texts of several lines, which a line of the file cannot hold as they are.
template <typename Access> Key LinesKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteString(key.section, key.name, EscapeLineText(access(doc)));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                std::string text;
                if (file.ReadString(key.section, key.name, text)) {
                    access(doc) = UnescapeLineText(text);
                }
                return true;
            }};
}

template <typename Access> Key PasswordKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteString(key.section, key.name, ScramblePassword(access(doc)));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                std::string stored;
                if (file.ReadString(key.section, key.name, stored)) {
                    access(doc) = UnscramblePassword(stored);
                }
                return true;
            }};
}

template <typename Access> Key ListKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteStringList(key.section, key.name, access(doc));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                file.ReadStringList(key.section, key.name, access(doc));
                return true;
            }};
}

template <typename Access> Key PointKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WritePoint(key.section, key.name, access(doc));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                file.ReadPoint(key.section, key.name, access(doc));
                return true;
            }};
}

// Fourteen keys; the font changes only when all of them are there.
template <typename Access> Key FontKey(const char* section, const char* name, Access access) {
    return {section, name,
            [access](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteFont(key.section, key.name, access(doc));
            },
            [access](const CIniFile& file, const Key& key, Doc& doc) {
                LOGFONT font = access(doc);
                if (file.ReadFont(key.section, key.name, font)) {
                    access(doc) = font;
                }
                return true;
            }};
}

// The motion threshold is stored only while it is fixed; a stored threshold fixes it.
Key ThresholdKey() {
    return {"Capture Settings", "Trigger",
            [](CIniFile& file, const Key& key, const Doc& doc) {
                const CCaptureSettings& capture = doc.m_captureSettings;
                file.WriteDword(key.section, key.name,
                                capture.m_fixedThreshold ? capture.m_motionThreshold : 0);
            },
            [](const CIniFile& file, const Key& key, Doc& doc) {
                bool usable =
                    DwordKey(key.section, key.name,
                             Member(&Doc::m_captureSettings, &CCaptureSettings::m_motionThreshold))
                        .read(file, key, doc);
                doc.m_captureSettings.m_fixedThreshold =
                    doc.m_captureSettings.m_motionThreshold != 0;
                return usable;
            }};
}

// Seconds with six decimals in the file, milliseconds in the record.
Key TimerPeriodKey() {
    return {"Save Image", "Timer",
            [](CIniFile& file, const Key& key, const Doc& doc) {
                file.WriteString(key.section, key.name,
                                 TimerPeriodToText(doc.m_eventSettings.m_timerPeriod));
            },
            [](const CIniFile& file, const Key& key, Doc& doc) {
                std::string seconds;
                if (file.ReadString(key.section, key.name, seconds)) {
                    doc.m_eventSettings.m_timerPeriod = TimerPeriodFromText(seconds);
                }
                return true;
            }};
}

Key ProgramVersionKey() {
    return {"Gerneral", "Program",
            [](CIniFile& file, const Key& key, const Doc&) {
                file.WriteString(key.section, key.name, kProgramFileVersion);
            },
            [](const CIniFile&, const Key&, Doc&) { return true; }};
}

// "Time 1", "Time 2", ... and after the last entry one more number with an empty value, which
// ends the list for readers; entries that do not parse are dropped and reported.
Key ScheduleKey() {
    return {"Time Activity", "Time %d",
            [](CIniFile& file, const Key& key, const Doc& doc) {
                size_t number = 1;
                for (const auto& entry : doc.m_schedule) {
                    file.WriteString(key.section, "Time " + std::to_string(number++),
                                     entry->ToText());
                }
                file.WriteString(key.section, "Time " + std::to_string(number), "");
            },
            [](const CIniFile& file, const Key& key, Doc& doc) {
                doc.m_schedule.clear();
                std::string text;
                bool allRead = true;
                for (int number = 1;
                     file.ReadString(key.section, "Time " + std::to_string(number), text) &&
                     !text.empty();
                     ++number) {
                    auto entry = std::make_unique<CScheduleEntry>();
                    if (entry->FromText(text)) {
                        doc.m_schedule.push_back(std::move(entry));
                    } else {
                        allRead = false;
                    }
                }
                return allRead;
            }};
}

const std::vector<Key>& CameraKeys() {
    using C = CCaptureSettings;
    using E = CEventSettings;
    using S = CSwitchSettings;
    using U = CUploadSettings;
    using H = CHtmlSettings;
    using R = CRasSettings;
    auto c = [](auto field) { return Member(&Doc::m_captureSettings, field); };
    auto e = [](auto field) { return Member(&Doc::m_eventSettings, field); };
    auto s = [](auto field) { return Member(&Doc::m_switchSettings, field); };
    auto u = [](auto field) { return Member(&Doc::m_uploadSettings, field); };
    auto h = [](auto field) { return Member(&Doc::m_htmlSettings, field); };
    auto r = [](auto field) { return Member(&Doc::m_rasSettings, field); };
    const Range frameSide{1, kMaxFrameSide};
    const Range ring{0, kMaxRingPictures};

    static const std::vector<Key> keys = {
        ProgramVersionKey(),
        IntKey("Gerneral", "Auto Start", DocMember(&Doc::m_autoStart)),
        TextKey("Capture Settings", "Device Name", c(&C::m_deviceName)),
        TextKey("Capture Settings", "DownloadUser1", c(&C::m_downloadUser)),
        PasswordKey("Capture Settings", "DownloadPassword1", c(&C::m_downloadPassword)),
        IntKey("Capture Settings", "SourceType", c(&C::m_sourceType), {0, kLastSourceType}),
        IntKey("Capture Settings", "InputID", c(&C::m_input)),
        IntKey("Capture Settings", "Channel", c(&C::m_channel)),
        IntKey("Capture Settings", "VideoSubChannel", c(&C::m_videoSubChannel)),
        IntKey("Capture Settings", "AudioSubChannel", c(&C::m_audioSubChannel)),
        IntKey("Capture Settings", "Heigth", c(&C::m_height), frameSide),
        IntKey("Capture Settings", "Width", c(&C::m_width), frameSide),
        IntKey("Capture Settings", "Depth", c(&C::m_depth), {1, kMaxDepth}),
        IntKey("Capture Settings", "DoMotionDetection", c(&C::m_motionDetection)),
        IntKey("Capture Settings", "Reset format", c(&C::m_resetFormat)),
        IntKey("Capture Settings", "Set Frame Rate", c(&C::m_setFrameRate)),
        FloatKey("Capture Settings", "FramesPerSecond", c(&C::m_framesPerSecond)),
        IntKey("Capture Settings", "MaxTrouble", c(&C::m_alarmLimit), kNotNegative),
        IntKey("Capture Settings", "Offset", c(&C::m_motionOffset)),
        IntKey("Capture Settings", "Timer", c(&C::m_motionCheckPeriod), {1, INT_MAX}),
        IntKey("Capture Settings", "Wait time for channel synchronization",
               c(&C::m_channelSettleTime), kNotNegative),
        IntKey("Capture Settings", "Delay", c(&C::m_startDelay), kNotNegative),
        IntKey("Capture Settings", "Overlay", c(&C::m_overlay)),
        TextKey("Save Image", "Directory", c(&C::m_imageDir)),
        TextKey("Save Image", "SubDirectory", c(&C::m_subFolderTemplate)),
        IntKey("Save Image", "UseSubDirectory", c(&C::m_useSubFolder)),
        IntKey("Save Image", "Use Mask", c(&C::m_useMask)),
        IntKey("Inactivity", "Enable", c(&C::m_inactivityOn)),
        IntKey("Inactivity", "Fix Trigger", c(&C::m_inactivityFixedThreshold)),
        IntKey("Inactivity", "Offset", c(&C::m_inactivityOffset)),
        DwordKey("Inactivity", "Trigger", c(&C::m_inactivityThreshold)),
        DwordKey("Inactivity", "Timeout", c(&C::m_inactivityTime)),
        IntKey("AVI", "Capture AVI", c(&C::m_alarmRecording)),
        DwordKey("AVI", "Include next seconds", c(&C::m_recordingAfterMotion)),
        IntKey("AVI", "Add Sound", c(&C::m_recordSound)),
        TextKey("AVI", "Sound Device", c(&C::m_soundDevice)),
        TextKey("AVI", "Sound Format", c(&C::m_soundFormat)),
        IntKey("Capture Settings", "Disconnect If Stopped", c(&C::m_disconnectIfStopped)),
        IntKey("Capture Settings", "View Mode", c(&C::m_viewMode)),
        IntKey("Capture Settings", "Rotate and Mirrored", c(&C::m_rotateMirror)),
        IntKey("Capture Settings", "Reconnect if frames lost", c(&C::m_reconnectAfter),
               kNotNegative),
        ThresholdKey(),
        IntKey("Play Sound", "Enable", e(&E::m_playSound)),
        IntKey("Save Image", "Enable", e(&E::m_saveImages)),
        IntKey("Save Image", "Use Timer", e(&E::m_timerPictures)),
        TextKey("Play Sound", "File", e(&E::m_soundFile)),
        IntKey("Save Image", "Continuously", e(&E::m_postAlarmPictures), kNotNegative),
        IntKey("Save Image", "SavePreEvent", e(&E::m_preAlarmPictures), ring),
        IntKey("Save Image", "Save Last Only", e(&E::m_limitMotionPictures)),
        IntKey("Save Image", "Save Last Only Time Scheduled", e(&E::m_limitTimerPictures)),
        IntKey("Save Image", "Nbr Of Saved Images", e(&E::m_motionPicturesKept), kNotNegative),
        IntKey("Save Image", "Nbr Of Saved Images Time Scheduled", e(&E::m_timerPicturesKept),
               kNotNegative),
        TimerPeriodKey(),
        IntKey("Save Image", "Timer for Saving while Motion", e(&E::m_picturePeriodDuringMotion)),
        IntKey("Save Image", "Type", e(&E::m_imageType), {0, kLastImageType}),
        IntKey("Save Image", "Quality", e(&E::m_jpegQuality), {0, kMaxJpegQuality}),
        IntKey("Save Image", "Use static filename for motion detection",
               e(&E::m_staticNameForMotion)),
        IntKey("Save Image", "Use static filename for time scheduled", e(&E::m_staticNameForTimer)),
        TextKey("Save Image", "Static filename for motion detection", e(&E::m_motionStaticName)),
        TextKey("Save Image", "Static filename for time scheduled", e(&E::m_timerStaticName)),
        IntKey("Save Image", "Add Title", e(&E::m_addTitle)),
        DwordKey("Save Image", "Text Color", e(&E::m_textColor)),
        DwordKey("Save Image", "Background Color", e(&E::m_backgroundColor)),
        FontKey("Save Image", "Text Font", e(&E::m_titleFont)),
        TextKey("Save Image", "Image Title", e(&E::m_titleText)),
        IntKey("Save Image", "Title Position", e(&E::m_titlePosition)),
        IntKey("Save Image", "Add Logo", e(&E::m_addLogo)),
        IntKey("Save Image", "Transparent Logo", e(&E::m_transparentLogo)),
        TextKey("Save Image", "Logo Image", e(&E::m_logoFile)),
        DwordKey("Save Image", "Transparen Color", e(&E::m_transparentColor)),
        PointKey("Save Image", "Logo Position", e(&E::m_logoPosition)),
        IntKey("Save Image", "Text Alignment", e(&E::m_textAlignment)),
        IntKey("Inactivity", "Nbr Of Saved Images", c(&C::m_inactivityImagesKept), kNotNegative),
        IntKey("Save Image", "MB remain", e(&E::m_freeSpaceMinimum), kNotNegative),
        IntKey("Save Image", "DelFileByTime", e(&E::m_deleteByAge)),
        IntKey("Save Image", "DelFileDays", e(&E::m_maximumAge), kNotNegative),
        IntKey("Save Image", "DelFileBySize", e(&E::m_deleteBySize)),
        IntKey("Save Image", "DelFileSize", e(&E::m_maximumSize)),
        IntKey("External Trigger", "Flags", s(&S::m_triggerFlags)),
        IntKey("External Trigger", "Pin", s(&S::m_triggerChannel)),
        IntKey("External Switch", "Flags", s(&S::m_switchFlags)),
        IntKey("External Switch", "Pin", s(&S::m_switchChannel)),
        IntKey("External Switch", "Timer", s(&S::m_triggerPollPeriod), {1, INT_MAX}),
        IntKey("External Switch", "Continuously", s(&S::m_triggerHold), kNotNegative),
        IntKey("External Switch", "Save Last Only", s(&S::m_triggerPicturesKept), kNotNegative),
        IntKey("External Switch", "SavePreEvent", s(&S::m_preTriggerPictures), ring),
        IntKey("Minimize Window", "Enable", e(&E::m_minimizeForeground)),
        IntKey("Minimize Window", "Timeout", e(&E::m_minimizeRateLimit)),
        IntKey("Send Mail", "Enable", e(&E::m_sendMail)),
        IntKey("Send Mail", "Use Timeout", e(&E::m_mailRateLimitOn)),
        IntKey("Send Mail", "Timeout", e(&E::m_mailRateLimit)),
        LinesKey("Send Mail", "MailMessage", e(&E::m_mailText)),
        TextKey("Send Mail", "Subject", e(&E::m_mailSubject)),
        ListKey("Send Mail", "MailAddresses", e(&E::m_mailRecipients)),
        IntKey("Send Mail", "AttachImage", e(&E::m_picturesPerMail), kNotNegative),
        IntKey("Send Mail", "Use DialIn", e(&E::m_mailOverDialUp)),
        TextKey("Send Mail", "MailServer", e(&E::m_mailServer)),
        TextKey("Send Mail", "Sender", e(&E::m_sender)),
        IntKey("Send Mail", "SMTP", e(&E::m_useSmtp)),
        TextKey("Send Mail", "MailUser", e(&E::m_mailUser)),
        PasswordKey("Send Mail", "MailPassword", e(&E::m_mailPassword)),
        IntKey("Run Program", "Enable", e(&E::m_runProgram)),
        IntKey("Run Program", "Use Timeout", e(&E::m_runRateLimitOn)),
        TextKey("Run Program", "CommandLine", e(&E::m_commandLine)),
        TextKey("Run Program", "Program", e(&E::m_program)),
        IntKey("Run Program", "Timeout", e(&E::m_runRateLimit)),
        IntKey("Send Message", "Enable", e(&E::m_netSend)),
        IntKey("Send Message", "Use Timeout", e(&E::m_netSendRateLimitOn)),
        LinesKey("Send Message", "MsgMessage", e(&E::m_netSendText)),
        IntKey("Send Message", "Timeout", e(&E::m_netSendRateLimit)),
        ListKey("Send Message", "MsgAddresses", e(&E::m_netSendRecipients)),
        IntKey("Send Message", "Use DialIn", e(&E::m_netSendOverDialUp)),
        IntKey("Set To Foreground", "Enable", e(&E::m_bringToForeground)),
        ScheduleKey(),
        TextKey("HTML Settings", "Source File", h(&H::m_templateFile)),
        TextKey("HTML Settings", "Destination Name", h(&H::m_pageName)),
        IntKey("HTML Settings", "Static Names", h(&H::m_staticNames)),
        IntKey("Upload Settings", "Enable", u(&U::m_uploadOn)),
        IntKey("Upload Settings", "Use Timeout", u(&U::m_rateLimitOn)),
        IntKey("Upload Settings", "Timeout", u(&U::m_rateLimit)),
        TextKey("Upload Settings", "User Name", u(&U::m_userName)),
        PasswordKey("Upload Settings", "Password", u(&U::m_password)),
        TextKey("Upload Settings", "Server Name", u(&U::m_server)),
        TextKey("Upload Settings", "Server Directory", u(&U::m_serverFolder)),
        IntKey("Upload Settings", "Use DialIn", u(&U::m_overDialUp)),
        IntKey("Upload Settings", "Delete Old Files", u(&U::m_deleteOldFiles)),
        TextKey("RAS Settings", "Entry", r(&R::m_entry)),
        TextKey("RAS Settings", "UserName", r(&R::m_userName)),
        PasswordKey("RAS Settings", "Password", r(&R::m_password)),
        TextKey("RAS Settings", "Domain", r(&R::m_domain)),
    };
    return keys;
}

} // namespace

void WriteCameraFile(const CQuillmereDoc& doc, CIniFile& file) {
    for (const Key& key : CameraKeys()) {
        key.write(file, key, doc);
    }
}

std::vector<std::string> ReadCameraFile(const CIniFile& file, CQuillmereDoc& doc) {
    std::vector<std::string> unusable;
    for (const Key& key : CameraKeys()) {
        if (!key.read(file, key, doc)) {
            unusable.push_back("[" + std::string(key.section) + "] " + key.name);
        }
    }

    CCaptureSettings& capture = doc.m_captureSettings;
    if (capture.m_deviceName.starts_with(kUrlPrefix)) {
        capture.m_deviceName.erase(0, sizeof(kUrlPrefix) - 1);
        capture.m_sourceType = kUrlSourceType;
    }
    capture.m_imageDir = CQuillmereDoc::CheckImageDir(capture.m_imageDir, &doc);
    DWORD bufferType = 0;
    if (CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword("BufferType", bufferType)) {
        capture.m_bufferType = static_cast<int>(bufferType);
    }
    if (!CQuillmereDoc::IsDialUpAvailable()) {
        doc.m_uploadSettings.m_overDialUp = FALSE;
    }
    return unusable;
}

std::string EscapeLineText(const std::string& text) {
    std::string escaped;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case ' ':
            escaped += (i == 0 || i + 1 == text.size()) ? "\\s" : " ";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeLineText(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const char* replacement = nullptr;
        if (text[i] == '\\') {
            switch (next) {
            case '\\':
                replacement = "\\";
                break;
            case 'n':
                replacement = "\n";
                break;
            case 'r':
                replacement = "\r";
                break;
            case 't':
                replacement = "\t";
                break;
            case 's':
                replacement = " ";
                break;
            default:
                break;
            }
        }
        if (replacement) {
            plain += replacement;
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}
