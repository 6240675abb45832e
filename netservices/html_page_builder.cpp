#include "netservices/html_page_builder.h"

#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netdb.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxTimeText = 127;
constexpr int kRotatedQuarterTurn = 1;

// A time formatted by strftime rules; empty when the result would be longer than kMaxTimeText.
std::string FormatTime(std::time_t time, const std::string& format) {
    std::tm local{};
    localtime_r(&time, &local);
    std::array<char, kMaxTimeText + 1> text;
    size_t length = std::strftime(text.data(), text.size(), format.c_str(), &local);
    return std::string(text.data(), length);
}

// Replaces every occurrence of tag; a tag with an argument runs to the next "&". The search goes
// on behind each replacement, so a value holding its own tag is left as inserted.
void ReplaceTag(std::string& text, const std::string& tag, bool hasArgument,
                const std::function<std::string(const std::string& argument)>& value) {
    size_t from = 0;
    for (;;) {
        size_t at = text.find(tag, from);
        if (at == std::string::npos) {
            return;
        }
        size_t end = at + tag.size();
        std::string argument;
        if (hasArgument) {
            size_t close = text.find('&', end);
            if (close == std::string::npos) {
                text.erase(at, tag.size());
                from = at;
                continue;
            }
            argument = text.substr(end, close - end);
            end = close + 1;
        }
        std::string replacement = value(argument);
        text.replace(at, end - at, replacement);
        from = at + replacement.size();
    }
}

std::string Number(long long value) {
    return std::to_string(value);
}

bool EndsWithQlm(const std::string& title) {
    constexpr std::string_view kExtension = ".qlm";
    if (title.size() < kExtension.size()) {
        return false;
    }
    for (size_t i = 0; i < kExtension.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(title[title.size() - 4 + i])) !=
            kExtension[i]) {
            return false;
        }
    }
    return true;
}

// The camera values the tags name, taken once per expansion so that a worker thread never reads
// a record while the GUI thread changes it.
struct CameraValues {
    std::string title;
    std::string pageName;
    std::string imageDir;
    int width = 0;
    int height = 0;
    int titleHeight = 0;
    bool running = false;
};

CameraValues ReadCameraValues(const CQuillmereDoc& doc) {
    CameraValues values;
    values.title = doc.GetTitle();
    values.titleHeight = doc.GetTitleHeight();
    values.running = doc.m_actionHandler.IsRunning();
    auto lock = doc.LockSettings();
    const CCaptureSettings& capture = doc.m_captureSettings;
    bool quarterTurn = capture.m_rotateMirror & kRotatedQuarterTurn;
    values.width = quarterTurn ? capture.m_height : capture.m_width;
    values.height = quarterTurn ? capture.m_width : capture.m_height;
    values.pageName = doc.m_htmlSettings.m_pageName;
    values.imageDir = capture.m_imageDir;
    return values;
}

} // namespace

CHtmlPageBuilder::CHtmlPageBuilder() = default;

CHtmlPageBuilder::CHtmlPageBuilder(CQuillmereDoc* doc)
    : m_documentNumber(CQuillmereDoc::GetDocumentNumber(doc)), m_pDoc(doc) {}

HWND CHtmlPageBuilder::GetListView() const {
    return m_pDoc ? m_pDoc->GetListView() : nullptr;
}

const std::string& CHtmlPageBuilder::ReplaceKeywords(const std::string& text,
                                                     const CImageEntry* record, BOOL uploadNames) {
    m_text = text;
    if (!m_pDoc) {
        return m_text;
    }
    const CameraValues camera = ReadCameraValues(*m_pDoc);
    auto constant = [](const std::string& value) {
        return [value](const std::string&) { return value; };
    };

    ReplaceTag(m_text, "&CurrentTime", true,
               [](const std::string& format) { return FormatTime(qm::CurrentTime(), format); });
    ReplaceTag(m_text, "&DocumentName&", false, constant(camera.title));
    ReplaceTag(m_text, "&CameraName&", false,
               constant(EndsWithQlm(camera.title) ? camera.title.substr(0, camera.title.size() - 4)
                                                  : camera.title));
    ReplaceTag(m_text, "&DocumentNbr&", false, constant(Number(m_documentNumber)));
    ReplaceTag(m_text, "&ProtocolName&", false, constant(camera.pageName));
    ReplaceTag(m_text, "&NbrOfImages&", false, [this](const std::string&) {
        HWND listView = GetListView();
        return listView ? Number(qm::SendMessage(listView, UM_GETIMAGECOUNT)) : std::string();
    });
    ReplaceTag(m_text, "&Switcher&", false,
               constant(qm::FormatString(camera.running ? IDS_STOP_CAMERA : IDS_START_CAMERA,
                                         camera.title.c_str())));
    ReplaceTag(m_text, "&ExtFile:", true, [](const std::string& path) {
        std::string content;
        return !path.empty() && ReadTextFile(path, content) ? content : std::string();
    });
    ReplaceTag(m_text, "&IPAddress&", false,
               [](const std::string&) { return GetLocalIPAddress(); });
    ReplaceTag(m_text, "&Width&", false, constant(Number(camera.width)));
    ReplaceTag(m_text, "&Height&", false, constant(Number(camera.height + camera.titleHeight)));
    if (!record) {
        return m_text;
    }

    std::string imageName = uploadNames ? record->m_uploadName : record->GetRelativePath();
    if (m_urlForm) {
        std::replace(imageName.begin(), imageName.end(), '\\', '/');
    }
    ReplaceTag(m_text, "&ImageName&", false, constant(imageName));
    ReplaceTag(m_text, "&ImagePathName&", false, constant(camera.imageDir));
    ReplaceTag(m_text, "&SubFolder&", false, constant(record->GetFolderPath()));
    ReplaceTag(m_text, "&ImageChanges&", false, constant(Number(record->m_counter)));
    ReplaceTag(m_text, "&ImageTime", true, [record](const std::string& format) {
        return FormatTime(record->GetTime(), format);
    });
    ReplaceTag(m_text, "&ImageShortName&", false, constant(record->BuildFileName()));
    std::uint16_t flags = record->m_flags.load();
    ReplaceTag(m_text, "&Pre/Post&", false,
               constant(std::string(flags & IEF_PREEVENT ? "<" : "") +
                        (flags & IEF_POSTEVENT ? ">" : "")));
    return m_text;
}

BOOL ReadFileBytes(const std::string& path, std::string& bytes) {
    std::error_code error;
    auto length = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file) {
        return FALSE;
    }
    // As much as the file held when asked: a file that grows, or a device without a length,
    // cannot make the read run on.
    bytes.assign(length, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.empty()) {
        return FALSE;
    }
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return TRUE;
}

BOOL ReadTextFile(const std::string& path, std::string& text) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        return FALSE;
    }
    text.clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') {
            text += bytes[i];
        }
    }
    return TRUE;
}

std::string GetLocalIPAddress() {
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0) {
        return std::string();
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &addresses) != 0 || !addresses) {
        return std::string();
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(addresses->ai_addr);
    bool formatted = inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr;
    freeaddrinfo(addresses);
    return formatted ? text : std::string();
}
