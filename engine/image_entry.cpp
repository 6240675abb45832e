/*
 * Turns picture records into file names and reads such names back. A name is built from the event
 * prefix table, the local capture time, an optional same-second sub-index, the motion level for
 * motion pictures and the extension table, and ParseFileName reads the same layout back. A record
 * owns its picture only in FMT_MEMORY. ReleaseImage frees the picture in that case and always
 * drops the kept-raw count. Each record gets a process-wide id when it is constructed.
 */
#include "engine/image_entry.h"

#include "engine/image_folder.h"
#include "engine/image_store.h"
#include "imaging/image.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by ImageEventType, so "qv" stands for EVT_MOTION and "tm" for EVT_TEMPORARY.
const char* const kEventPrefixes[] = {"xx", "av", "ex", "ia", "qv", "tm", "ts", "us"};
// Indexed by ImageFileFormat. Both in-memory formats read "mem".
const char* const kExtensions[] = {"bmp", "jpg", "png", "avi", "mem", "mem"};

// "qv_24-12-14_02-03-06": prefix and time take this many characters, the rest follows.
constexpr std::size_t kTimePartLength = 20;
// The time part plus a dot and a three-letter extension: 20 + 4.
constexpr std::size_t kShortestName = 24;
constexpr int kCenturyPivot = 70; // two-digit years below it are in the 2000s

template <typename T, size_t N> const char* Lookup(const char* const (&table)[N], T index) {
    // A negative index becomes a huge size_t, so it also yields the empty string.
    return static_cast<size_t>(index) < N ? table[index] : "";
}

// The leading decimal number of text, clamped to int, so that no name can overflow it.
int LeadingNumber(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

std::uint64_t NextRecordId() {
    // Atomic, so records made on any thread get distinct ids. The first id is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

const char* GetEventPrefix(int eventType) {
    return Lookup(kEventPrefixes, eventType);
}

CImageEntry::CImageEntry() : m_id(NextRecordId()) {}

CImageEntry::~CImageEntry() {
    ReleaseImage();
}

void CImageEntry::ReleaseImage() {
    // A borrowed FMT_NEW frame is only forgotten, never deleted. Resetting m_keptRaw runs its
    // deleter and lowers the kept count.
    if (m_format == FMT_MEMORY) {
        delete m_pImage;
    }
    m_pImage = nullptr;
    m_keptRaw.reset();
}

void CImageEntry::CountAsKeptRaw(const std::shared_ptr<std::atomic<int>>& kept) {
    kept->fetch_add(1);
    // An empty shared_ptr whose deleter lowers the count when m_keptRaw is reset or replaced. A
    // second call therefore leaves the count where it was: plus one here, minus one for the
    // replaced holder.
    m_keptRaw = std::shared_ptr<void>(nullptr, [kept](void*) { kept->fetch_sub(1); });
}

void CImageEntry::SetImage(std::unique_ptr<CImage> image) {
    auto lock = LockImage();
    // Frees any picture the record already owned before taking the new one.
    ReleaseImage();
    m_pImage = image.release();
    m_format = FMT_MEMORY;
}

CCameraContext* CImageEntry::GetCamera() const {
    return m_pFolder ? m_pFolder->m_pCamera : nullptr;
}

BOOL CImageEntry::InitNew(CImageStore* store, CImage* image, std::time_t time, int eventType,
                          int counter) {
    // A reused record gives up its old picture first.
    ReleaseImage();
    m_format = FMT_NEW;
    m_pImage = image;
    // The store picks the folder by capture time. Without a folder, the record keeps the borrowed
    // frame but gets no name.
    m_pFolder = store->GetTargetFolder(time);
    if (!m_pFolder) {
        return FALSE;
    }
    m_time = time;
    m_eventType = static_cast<BYTE>(eventType);
    m_counter = counter;
    return store->AssignSubIndex(*this);
}

std::string CImageEntry::BuildFileName(int format) const {
    const char* extension = Lookup(kExtensions, format < 0 ? m_format.load() : format);
    std::tm local{};
    localtime_r(&m_time, &local);
    char time[32];
    std::strftime(time, sizeof(time), "_%y-%m-%d_%H-%M-%S", &local);

    char suffix[64];
    bool motion = m_eventType == EVT_MOTION;
    // With prefix "qv", sub-index 2 and motion level 57, the name is "qv" + time + ".2_57.jpg".
    // Without a sub-index it ends in "_57.jpg", and a non-motion picture has no "_57".
    if (m_subIndex == kNoSubIndex) {
        if (motion) {
            std::snprintf(suffix, sizeof(suffix), "_%d.%s", m_counter, extension);
        } else {
            std::snprintf(suffix, sizeof(suffix), ".%s", extension);
        }
    } else if (motion) {
        std::snprintf(suffix, sizeof(suffix), ".%d_%d.%s", m_subIndex, m_counter, extension);
    } else {
        std::snprintf(suffix, sizeof(suffix), ".%d.%s", m_subIndex, extension);
    }
    return std::string(Lookup(kEventPrefixes, m_eventType)) + time + suffix;
}

std::string CImageEntry::GetFolderPath() const {
    return m_pFolder ? m_pFolder->GetPath() : std::string();
}

std::string CImageEntry::GetRelativePath() const {
    return GetFolderPath() + BuildFileName();
}

std::string CImageEntry::GetFullPath() const {
    return m_pFolder ? m_pFolder->GetFullPath() + BuildFileName() : std::string();
}

BOOL CImageEntry::ParseFileName(CImageFolder* folder, const std::string& name) {
    // A shorter name cannot hold the time part, a dot and a three-letter extension.
    if (name.size() < kShortestName) {
        return FALSE;
    }
    m_pFolder = folder;

    char prefix[3] = {};
    int year, month, day, hour, minute, second;
    // "%2s" takes up to two non-blank characters for the prefix. Fewer than seven conversions
    // reject the name.
    if (std::sscanf(name.c_str(), "%2s_%2d-%2d-%2d_%2d-%2d-%2d", prefix, &year, &month, &day, &hour,
                    &minute, &second) < 7) {
        return FALSE;
    }
    int eventType = EVT_NONE;
    // The search starts past EVT_NONE, so a name with the "xx" prefix is rejected.
    for (int i = EVT_NONE + 1; i < static_cast<int>(std::size(kEventPrefixes)); ++i) {
        if (std::strcmp(prefix, kEventPrefixes[i]) == 0) {
            eventType = i;
        }
    }
    if (eventType == EVT_NONE) {
        return FALSE;
    }
    // The calendar normalises values just past the end, such as day 32 or second 60.
    if (!InRange(month, 1, 12) || !InRange(day, 1, 32) || !InRange(hour, 0, 24) ||
        !InRange(minute, 0, 60) || !InRange(second, 0, 60)) {
        return FALSE;
    }
    std::tm local{};
    // tm_year counts from 1900: "24" gives 2024, stored as 124, and "95" gives 1995, stored as 95.
    local.tm_year = year + (year < kCenturyPivot ? 2000 : 1900) - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out whether daylight saving applied.
    local.tm_isdst = -1;

    std::string rest = name.substr(kTimePartLength);
    BYTE subIndex = kNoSubIndex;
    // A bare ".jpg" is exactly four characters, so only a longer rest starting with a dot carries
    // a sub-index: ".2_57.jpg" gives sub-index 2.
    if (rest.size() > 4 && rest[0] == '.') {
        rest.erase(0, 1);
        subIndex = static_cast<BYTE>(LeadingNumber(rest.c_str()));
    }
    int counter = m_counter;
    // The motion level follows the underscore, 57 in that example. Without an underscore the
    // record keeps its current counter.
    if (std::size_t underscore = rest.find('_'); underscore != std::string::npos) {
        counter = LeadingNumber(rest.c_str() + underscore + 1);
    }
    std::size_t dot = rest.find('.');
    if (dot == std::string::npos) {
        return FALSE;
    }
    std::string extension = rest.substr(dot + 1);
    int format = 0;
    // Only the first kFileFormatCount extensions are compared, so "mem" is never accepted from a
    // file name.
    while (format < kFileFormatCount && extension != kExtensions[format]) {
        ++format;
    }
    if (format == kFileFormatCount) {
        return FALSE;
    }

    // The record's fields are written only after every check has passed.
    m_eventType = static_cast<BYTE>(eventType);
    m_time = std::mktime(&local);
    m_subIndex = subIndex;
    m_counter = counter;
    m_format = static_cast<BYTE>(format);
    return TRUE;
}
