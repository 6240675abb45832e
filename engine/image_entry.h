#pragma once

#include "platform/win_types.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

class CImageFolder;

enum ImageEventType : BYTE {
    EVT_NONE,
    EVT_AVI,
    EVT_TRIGGER,
    EVT_INACTIVITY,
    EVT_MOTION,
    EVT_TEMPORARY,
    EVT_TIMER,
    EVT_SNAPSHOT,
};

enum ImageFileFormat : BYTE {
    FMT_BMP,
    FMT_JPG,
    FMT_PNG,
    FMT_AVI,
    FMT_MEMORY,
    FMT_NEW,
    FMT_NONE = 255,
};

constexpr std::uint16_t IEF_DELETE = 0x0001;
constexpr std::uint16_t IEF_SAVEPENDING = 0x0002;
constexpr std::uint16_t IEF_ACTIONSPENDING = 0x0004;
constexpr std::uint16_t IEF_MAILPENDING = 0x0008;
constexpr std::uint16_t IEF_UPLOADED = 0x0010;
constexpr std::uint16_t IEF_UPLOAD = 0x0020;
constexpr std::uint16_t IEF_COPYSTATIC = 0x0040;
constexpr std::uint16_t IEF_OVERLAYPENDING = 0x0080;
constexpr std::uint16_t IEF_PREEVENT = 0x1000;
constexpr std::uint16_t IEF_POSTEVENT = 0x2000;

// One picture or alarm recording of a camera. Its file name is built from the event type, the
// capture time, the same-second sub-index and, for motion pictures, the motion level.
class CImageEntry {
public:
    virtual ~CImageEntry() = default;

    // The file name in the given format, or in the record's own one for -1.
    std::string BuildFileName(int format = -1) const;
    // The folder's path relative to the image folder, ending in "/"; empty for the top folder.
    std::string GetFolderPath() const;
    std::string GetRelativePath() const;
    std::time_t GetTime() const { return m_time; }

    // Reads a name the program gave one of its files back into the record; FALSE for any other
    // name (an upper-case prefix or extension, "xx", an unknown prefix, a time out of range).
    BOOL ParseFileName(CImageFolder* folder, const std::string& name);

    static constexpr BYTE kNoSubIndex = 255;

    CImageFolder* m_pFolder = nullptr;
    std::string m_uploadName;
    int m_counter = 0; // the motion level of motion pictures
    std::time_t m_time = 0;
    // Changed by the GUI thread, the image worker and the mail sender: every change is one
    // atomic read-modify-write (fetch_or, fetch_and).
    std::atomic<std::uint16_t> m_flags{0};
    BYTE m_format = FMT_NONE;
    BYTE m_eventType = EVT_NONE;
    BYTE m_subIndex = 0;
    bool m_selected = false;
};
