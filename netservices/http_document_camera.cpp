/*
 * Adapts an open camera document to the web server's camera interface. The folder, page name,
 * template and static names come from the document's record set, read through its Read access. A
 * name may be served when it parses as a stored picture, matches the page name in any case, or is
 * a lower-case latest-picture copy. The live picture is stamped and encoded on demand through a
 * per-camera cache. The directory numbers cameras by the document list's order, keeps one adapter
 * per document and drops the adapters of closed documents on each lookup.
 */
#include "netservices/http_document_camera.h"

#include "engine/capture_control.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "netservices/html_page_builder.h"
#include "platform/ascii_case.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

constexpr const char* kStaticExtensions[] = {"bmp", "jpg", "png"};

BOOL AppendToVector(void* user, const BYTE* buffer, DWORD count) {
    // user is the vector EncodeJpeg passed in; each piece the writer produces is appended to it.
    auto* bytes = static_cast<std::vector<BYTE>*>(user);
    bytes->insert(bytes->end(), buffer, buffer + count);
    return TRUE;
}

} // namespace

CHttpCamera::Jpeg EncodeJpeg(CImage& image, int quality) {
    // The quality is set on the image itself before writing; a failed write gives null, never part
    // of a picture.
    auto bytes = std::make_shared<std::vector<BYTE>>();
    image.SetJpegQuality(quality);
    if (!image.WriteJpeg(AppendToVector, bytes.get())) {
        return nullptr;
    }
    return bytes;
}

CDocumentHttpCamera::CDocumentHttpCamera(CQuillmereDoc& doc) : m_doc(doc) {}

std::string CDocumentHttpCamera::GetImageFolder() const {
    return m_doc.Records().Read([&](const CCameraRecordSet& records) {
        std::string folder = records.m_captureSettings.m_imageDir;
        // "/pics//" becomes "/pics", while "/" stays "/" because one character is always kept.
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    });
}

std::string CDocumentHttpCamera::GetPageName() const {
    return m_doc.Records().Read(
        [&](const CCameraRecordSet& records) { return records.m_htmlSettings.m_pageName; });
}

std::string CDocumentHttpCamera::GetPageTemplate() const {
    return m_doc.Records().Read(
        [&](const CCameraRecordSet& records) { return records.m_htmlSettings.m_templateFile; });
}

bool CDocumentHttpCamera::IsServableName(const std::string& name) const {
    CImageEntry stored;
    // The page name matches in any case.
    if (stored.ParseFileName(nullptr, name) ||
        qm::AsciiLower(name) == qm::AsciiLower(GetPageName())) {
        return true;
    }
    // The latest-picture copies are written with lower-case names.
    return m_doc.Records().Read([&](const CCameraRecordSet& records) {
        for (const std::string& staticName : {records.m_eventSettings.m_motionStaticName,
                                              records.m_eventSettings.m_timerStaticName}) {
            for (const char* extension : kStaticExtensions) {
                // Only the lower-case spelling matches: a static name "Latest" serves
                // "latest.jpg", not "Latest.jpg".
                if (name == qm::AsciiLower(staticName + "." + extension)) {
                    return true;
                }
            }
        }
        return false;
    });
}

CHttpCamera::Jpeg CDocumentHttpCamera::GetLiveJpeg() {
    CCaptureControl* capture = m_doc.GetCaptureControl();
    // Frame 0 stands both for no capture window and for no frame yet; the check below returns
    // before capture is used when it is null.
    const std::uint64_t frame = capture ? capture->GetFrameNumber() : 0;
    // While the device is away its last frame would pass for a live one.
    if (frame == 0 || capture->IsAwaitingDevice()) {
        return nullptr;
    }
    std::string title;
    m_doc.Records().Read([&](const CCameraRecordSet& records) {
        if (records.m_eventSettings.m_addTitle) {
            title = records.m_eventSettings.m_titleText;
        }
    });
    // The stamped text may change while the frame does not (its time runs on), so it is part
    // of what the cached picture stands for.
    CImageEntry now;
    now.m_time = qm::CurrentTime();
    now.m_eventType = EVT_TEMPORARY;
    CHtmlPageBuilder builder(&m_doc);
    // With no title there is nothing to replace, so the stamp stays empty.
    const std::string stamp = title.empty() ? title : builder.ReplaceKeywords(title, &now);
    // The encoder runs only when the cache misses: a new frame or a new stamp.
    return m_liveJpeg.Get(frame, stamp, [&]() -> Jpeg {
        std::unique_ptr<CImageEntry> entry(capture->NewImageEntry(EVT_TEMPORARY, 0));
        if (!entry) {
            return nullptr;
        }
        // The overlay is drawn onto the entry's image before encoding, so the stamp is part of the
        // JPEG.
        entry->ApplyOverlay();
        CImage* stamped = entry->GetImage();
        return stamped ? EncodeJpeg(*stamped, m_doc.GetJpegQuality()) : nullptr;
    });
}

std::string CDocumentHttpCamera::GetNoPictureReason() {
    // In the capture window's own words, with when it tries the device again.
    CCaptureControl* capture = m_doc.GetCaptureControl();
    return capture ? capture->GetNoPictureReason() : qm::LoadString(IDS_LIVE_NO_FRAME_YET);
}

void CDocumentHttpCamera::ToggleMonitoring() {
    // A running handler is stopped at once; a start goes through the capture window's parent, and
    // without a capture window nothing happens.
    if (m_doc.m_actionHandler.IsRunning()) {
        m_doc.m_actionHandler.Stop();
    } else if (CCaptureControl* capture = m_doc.GetCaptureControl()) {
        capture->SendParentCommand(ID_START_SUPERVISION);
    }
}

bool CDocumentHttpCamera::BuildPage(const std::string& templatePath,
                                    const std::string& outputPath) {
    CHtmlPageBuilder builder(&m_doc);
    // The builder returns 0 on success.
    return builder.BuildPage(templatePath, outputPath) == 0;
}

CHttpCamera* CDocumentCameraDirectory::GetCamera(int number) {
    const std::vector<CQuillmereDoc*> open = CQuillmereDoc::GetOpenDocuments();
    // Adapters of documents no longer open are destroyed first, so none outlives its document.
    std::erase_if(m_cameras, [&](const std::unique_ptr<CDocumentHttpCamera>& camera) {
        return std::find(open.begin(), open.end(), &camera->GetDocument()) == open.end();
    });
    if (number < 1 || number > static_cast<int>(open.size())) {
        return nullptr;
    }
    // Numbers count from 1: with three open documents, 2 picks open[1].
    CQuillmereDoc* doc = open[static_cast<size_t>(number - 1)];
    for (const auto& camera : m_cameras) {
        if (&camera->GetDocument() == doc) {
            return camera.get();
        }
    }
    // An adapter is made on the first request for its document and reused after, so its live cache
    // lasts between requests.
    return m_cameras.emplace_back(std::make_unique<CDocumentHttpCamera>(*doc)).get();
}

bool CDocumentCameraDirectory::BuildIndexPage(const std::string& templatePath,
                                              const std::string& outputPath) {
    // A builder with no document fills the index template, which covers every open camera.
    CHtmlPageBuilder unbound;
    return unbound.BuildPage(templatePath, outputPath) == 0;
}
