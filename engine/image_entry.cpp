#include "engine/image_entry.h"

#include "engine/image_folder.h"

#include <cstdio>

namespace {

const char* const kEventPrefixes[] = {"xx", "av", "ex", "ia", "qv", "tm", "ts", "us"};
const char* const kExtensions[] = {"bmp", "jpg", "png", "avi", "mem", "mem"};

template <typename T, size_t N> const char* Lookup(const char* const (&table)[N], T index) {
    return static_cast<size_t>(index) < N ? table[index] : "";
}

} // namespace

std::string CImageEntry::BuildFileName(int format) const {
    const char* extension = Lookup(kExtensions, format < 0 ? m_format : format);
    std::tm local{};
    localtime_r(&m_time, &local);
    char time[32];
    std::strftime(time, sizeof(time), "_%y-%m-%d_%H-%M-%S", &local);

    char suffix[64];
    bool motion = m_eventType == EVT_MOTION;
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
