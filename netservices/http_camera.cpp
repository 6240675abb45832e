#include "netservices/http_camera.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char* kEventPrefixes[] = {"av", "ex", "ia", "qv", "tm", "ts", "us"};
constexpr const char* kStoredExtensions[] = {"bmp", "jpg", "png", "avi"};
// "xx_yy-mm-dd_hh-mm-ss": the prefix and capture time every stored name starts with.
constexpr const char* kTimePattern = "xx_99-99-99_99-99-99";
constexpr size_t kMinStoredNameLength = 24;

} // namespace

bool IsStoredImageName(const std::string& name) {
    const size_t timeLength = std::strlen(kTimePattern);
    if (name.size() < kMinStoredNameLength) {
        return false;
    }
    bool knownPrefix = false;
    for (const char* prefix : kEventPrefixes) {
        knownPrefix = knownPrefix || name.compare(0, 2, prefix) == 0;
    }
    if (!knownPrefix) {
        return false;
    }
    for (size_t i = 2; i < timeLength; ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        if (kTimePattern[i] == '9' ? !digit : name[i] != kTimePattern[i]) {
            return false;
        }
    }
    auto field = [&](size_t at) { return (name[at] - '0') * 10 + (name[at + 1] - '0'); };
    int month = field(6), day = field(9), hour = field(12), minute = field(15), second = field(18);
    if (month < 1 || month > 12 || day < 1 || day > 32 || hour > 24 || minute > 60 || second > 60) {
        return false;
    }
    // After the time: an optional ".index", an optional "_counter", then the extension.
    size_t at = timeLength;
    if (name[at] == '.' && name.size() - at > 4) {
        size_t digits = at + 1;
        while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) {
            ++digits;
        }
        if (digits > at + 1) {
            at = digits;
        }
    }
    if (name[at] == '_') {
        ++at;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) {
            ++at;
        }
    }
    if (at >= name.size() || name[at] != '.') {
        return false;
    }
    std::string extension = name.substr(at + 1);
    for (const char* stored : kStoredExtensions) {
        if (extension == stored) {
            return true;
        }
    }
    return false;
}

CHttpCamera::Jpeg CLiveJpegCache::Get(std::uint64_t frameNumber, const std::string& stampText,
                                      const std::function<CHttpCamera::Jpeg()>& encode) {
    if (!m_valid || frameNumber != m_frameNumber || stampText != m_stampText) {
        CHttpCamera::Jpeg jpeg = encode();
        if (!jpeg) {
            return nullptr;
        }
        m_jpeg = std::move(jpeg);
        m_frameNumber = frameNumber;
        m_stampText = stampText;
        m_valid = true;
    }
    return m_jpeg;
}
