#include "netservices/http_document_camera.h"

#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "netservices/html_page_builder.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <vector>

namespace {

constexpr const char* kStaticExtensions[] = {"bmp", "jpg", "png"};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

BOOL AppendToVector(void* user, const BYTE* buffer, DWORD count) {
    auto* bytes = static_cast<std::vector<BYTE>*>(user);
    bytes->insert(bytes->end(), buffer, buffer + count);
    return TRUE;
}

} // namespace

CHttpCamera::Jpeg EncodeJpeg(CImage& image, int quality) {
    auto bytes = std::make_shared<std::vector<BYTE>>();
    image.SetJpegQuality(quality);
    if (!image.WriteJpeg(AppendToVector, bytes.get())) {
        return nullptr;
    }
    return bytes;
}

CDocumentHttpCamera::CDocumentHttpCamera(CQuillmereDoc& doc, CCameraWindowHooks hooks)
    : m_doc(doc), m_hooks(std::move(hooks)) {}

std::string CDocumentHttpCamera::GetImageFolder() const {
    auto lock = m_doc.LockSettings();
    std::string folder = m_doc.m_captureSettings.m_imageDir;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string CDocumentHttpCamera::GetPageName() const {
    auto lock = m_doc.LockSettings();
    return m_doc.m_htmlSettings.m_pageName;
}

std::string CDocumentHttpCamera::GetPageTemplate() const {
    auto lock = m_doc.LockSettings();
    return m_doc.m_htmlSettings.m_templateFile;
}

bool CDocumentHttpCamera::IsServableName(const std::string& name) const {
    CImageEntry stored;
    if (stored.ParseFileName(nullptr, name) || name == GetPageName()) {
        return true;
    }
    // The latest-picture copies are written with lower-case names.
    auto lock = m_doc.LockSettings();
    for (const std::string& staticName :
         {m_doc.m_eventSettings.m_motionStaticName, m_doc.m_eventSettings.m_timerStaticName}) {
        for (const char* extension : kStaticExtensions) {
            if (name == Lower(staticName + "." + extension)) {
                return true;
            }
        }
    }
    return false;
}

CHttpCamera::Jpeg CDocumentHttpCamera::GetLiveJpeg() {
    std::uint64_t frame = m_hooks.currentFrameNumber ? m_hooks.currentFrameNumber() : 0;
    if (frame == 0 || !m_hooks.stampedFrame) {
        return nullptr;
    }
    std::string title;
    int quality = 0;
    {
        auto lock = m_doc.LockSettings();
        if (m_doc.m_eventSettings.m_addTitle) {
            title = m_doc.m_eventSettings.m_titleText;
        }
        quality = m_doc.m_eventSettings.m_jpegQuality;
    }
    // The stamped text may change while the frame does not (its time runs on), so it is part
    // of what the cached picture stands for.
    CImageEntry now;
    now.m_time = std::time(nullptr);
    now.m_eventType = EVT_TEMPORARY;
    CHtmlPageBuilder builder(&m_doc);
    std::string stamp = title.empty() ? title : builder.ReplaceKeywords(title, &now);
    return m_liveJpeg.Get(frame, stamp, [&]() -> Jpeg {
        std::unique_ptr<CImage> image = m_hooks.stampedFrame();
        return image ? EncodeJpeg(*image, quality) : nullptr;
    });
}

void CDocumentHttpCamera::ToggleMonitoring() {
    const auto& toggle =
        m_doc.m_actionHandler.IsRunning() ? m_hooks.stopMonitoring : m_hooks.startMonitoring;
    if (toggle) {
        toggle();
    }
}

bool CDocumentHttpCamera::BuildPage(const std::string& templatePath,
                                    const std::string& outputPath) {
    std::string text;
    if (!ReadTextFile(templatePath, text)) {
        return false;
    }
    CHtmlPageBuilder builder(&m_doc);
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << builder.ReplaceKeywords(text);
    return static_cast<bool>(out);
}
