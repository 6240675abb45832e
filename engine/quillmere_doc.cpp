/*
 * Keeps a process-wide list of open cameras, whose order gives the camera numbers and steers the
 * choice of default image folders. A camera is added at construction and removed at destruction.
 * Settings records are reached only through CCameraRecords' Read and Edit callbacks. Title, title
 * height, list view and the image-folder override sit under m_stateLock, and the logo sits under
 * m_logoLock, so worker threads can query them. Picture settings are assembled per call from the
 * event record plus these fields.
 */
#include "engine/quillmere_doc.h"

#include "engine/keyword_expansion.h"
#include "imaging/image.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

namespace {

// The open cameras in the order they were opened.
std::mutex g_documentsMutex;
std::vector<CQuillmereDoc*> g_documents;
// Atomic, so every camera can read it and it can be set without a lock.
std::atomic<bool> g_dialUpAvailable{false};

} // namespace

CQuillmereDoc::CQuillmereDoc() {
    m_actionHandler.Init(*this, *this);
    CRegistry programKey(qm::GetProfileKey(), HKEY_CURRENT_USER);
    // These options are read only here, so a changed option reaches only cameras made afterwards.
    programKey.ReadDword("LogoOverText", m_logoOverText);
    programKey.ReadDword("UseDotZeroName", m_useDotZeroName);
    programKey.ReadDword("UseGDI", m_useGdi);

    std::lock_guard lock(g_documentsMutex);
    // Appended last, so this camera's number is the count of cameras opened before it plus one.
    g_documents.push_back(this);
}

CQuillmereDoc::~CQuillmereDoc() {
    // The recording's record and the rings' pictures lie in folders that the store frees.
    m_actionHandler.StopAviRecording(FALSE);
    // The upload reads the records, which go with the image store.
    m_actionHandler.DeleteUploadJob();
    m_actionHandler.ClearImageLists();
    CloseImageStore();
    std::lock_guard lock(g_documentsMutex);
    // Cameras opened later move down by one, so camera numbers are not stable over time.
    std::erase(g_documents, this);
}

int CQuillmereDoc::GetDocumentNumber(const CQuillmereDoc* doc) {
    std::lock_guard lock(g_documentsMutex);
    auto found = std::find(g_documents.begin(), g_documents.end(), doc);
    // A camera not in the list gives end: with two cameras open, an unknown pointer gives 3.
    return static_cast<int>(found - g_documents.begin()) + 1;
}

std::vector<CQuillmereDoc*> CQuillmereDoc::GetOpenDocuments() {
    std::lock_guard lock(g_documentsMutex);
    return g_documents;
}

std::vector<CCameraContext*> GetOpenCameras() {
    const std::vector<CQuillmereDoc*> documents = CQuillmereDoc::GetOpenDocuments();
    return std::vector<CCameraContext*>(documents.begin(), documents.end());
}

BOOL CQuillmereDoc::IsDialUpAvailable() {
    return g_dialUpAvailable.load() ? TRUE : FALSE;
}

void CQuillmereDoc::SetDialUpAvailable(BOOL available) {
    g_dialUpAvailable.store(available != FALSE);
}

void CQuillmereDoc::SetDefaults() {
    CEventSettings events;
    events.m_mailText = qm::LoadString(IDS_MOTION_MESSAGE);
    events.m_netSendText = events.m_mailText;
    events.m_mailSubject = qm::LoadString(IDS_PROGRAM_TITLE) + " " + qm::LoadString(IDS_ALERT);
    events.m_sender = qm::LoadString(IDS_DEFAULT_SENDER);

    CCaptureSettings capture;
    // This camera is already in the open list, so it is passed as asking to keep its own folder
    // from counting as taken.
    capture.m_imageDir = GetDefaultImageDir(this);
    capture.m_pDoc = this;

    CHtmlSettings html;
    html.m_templateFile = qm::ProgramFolder() + "Source.htm";

    m_records.Edit([&](CCameraRecordSet& records) {
        // The whole record set is reset below, so the capture window link is saved first; without
        // this the reset would drop it.
        capture.m_pCaptureWnd = records.m_captureSettings.m_pCaptureWnd;
        records = CCameraRecordSet();
        records.m_captureSettings = capture;
        records.m_eventSettings = events;
        records.m_htmlSettings = html;
    });
    m_autoStart = FALSE;
    m_pMask.reset();
    // Read last, so the template's values override the built-in defaults set above.
    ReadTemplate();
}

std::string CQuillmereDoc::GetDefaultImageDir(const CQuillmereDoc* asking) {
    // Cameras open and close on the GUI thread only, where this runs, so the list may be read
    // outside its lock; no records' lock is taken under the list's.
    std::vector<std::string> taken;
    for (const CQuillmereDoc* doc : GetOpenDocuments()) {
        if (doc != asking) {
            taken.push_back(doc->m_records.Read([](const CCameraRecordSet& records) {
                return records.m_captureSettings.m_imageDir;
            }));
        }
    }
    std::string base = qm::ProgramFolder() + "Images";
    std::string name = base;
    std::error_code error;
    // Stored folders end in "/", so the candidate is compared with one appended. If "Images"
    // exists and another camera uses "Images1/", the result is "Images2/" when that is free. An
    // exists error counts as not existing.
    for (int number = 1; std::filesystem::exists(name, error) ||
                         std::find(taken.begin(), taken.end(), name + "/") != taken.end();
         ++number) {
        name = base + std::to_string(number);
    }
    return name + "/";
}

std::string CQuillmereDoc::CheckImageDir(const std::string& folder, const CQuillmereDoc* asking) {
    if (folder.empty()) {
        return GetDefaultImageDir(asking);
    }
    // Only '/' is checked: "a" gives "a/", and a name ending in a backslash still gets "/"
    // appended.
    return folder.back() == '/' ? folder : folder + "/";
}

std::string CQuillmereDoc::GetTitle() const {
    std::lock_guard lock(m_stateLock);
    return m_title;
}

void CQuillmereDoc::SetTitle(const std::string& title) {
    std::lock_guard lock(m_stateLock);
    m_title = title;
}

int CQuillmereDoc::GetTitleHeight() const {
    std::lock_guard lock(m_stateLock);
    return m_titleHeight;
}

void CQuillmereDoc::SetTitleHeight(int height) {
    std::lock_guard lock(m_stateLock);
    m_titleHeight = height;
}

HWND CQuillmereDoc::GetListView() const {
    std::lock_guard lock(m_stateLock);
    return m_listView;
}

void CQuillmereDoc::SetListView(HWND view) {
    std::lock_guard lock(m_stateLock);
    m_listView = view;
}

std::string CQuillmereDoc::GetImageDir() const {
    {
        std::lock_guard lock(m_stateLock);
        if (!m_imageDirOverride.empty()) {
            return m_imageDirOverride;
        }
    }
    return m_records.Read(
        [](const CCameraRecordSet& records) { return records.m_captureSettings.m_imageDir; });
}

void CQuillmereDoc::OverrideImageDir(const std::string& imageDir) {
    std::lock_guard lock(m_stateLock);
    m_imageDirOverride = imageDir;
}

int CQuillmereDoc::GetJpegQuality() const {
    return m_records.Read(
        [](const CCameraRecordSet& records) { return records.m_eventSettings.m_jpegQuality; });
}

CPictureSettings CQuillmereDoc::GetPictureSettings() const {
    // Only the event fields are copied under the records' lock; the folder and logo are added
    // afterwards under their own locks.
    CPictureSettings settings = m_records.Read(
        [](const CCameraRecordSet& records) { return PictureSettingsOf(records.m_eventSettings); });
    settings.m_imageDir = GetImageDir();
    settings.m_logo = GetLogo();
    settings.m_useGdi = m_useGdi != 0;
    settings.m_logoOverText = m_logoOverText != 0;
    return settings;
}

int CQuillmereDoc::GetSaveFormat() const {
    return m_records.SaveFormat();
}

std::shared_ptr<const CImage> CQuillmereDoc::GetLogo() const {
    std::lock_guard lock(m_logoLock);
    return m_pLogo;
}

void CQuillmereDoc::SetLogo(std::unique_ptr<CImage> logo) {
    std::shared_ptr<const CImage> replacement(std::move(logo));
    std::lock_guard lock(m_logoLock);
    // replacement was declared before the guard, so the old logo is released after the lock is
    // dropped, and only once no stamp still holds it.
    m_pLogo.swap(replacement);
}

void CQuillmereDoc::SetMask(std::unique_ptr<CImage> mask) {
    m_pMask = std::move(mask);
}

std::string CQuillmereDoc::GetNewPictureFolder() {
    const std::string subFolder = m_records.NewPictureSubFolder();
    // An empty subfolder is returned as is, without expansion.
    if (subFolder.empty()) {
        return subFolder;
    }
    // Without a record the keywords take the current time, not the picture's.
    return ExpandKeywords(this, subFolder);
}

void CQuillmereDoc::ReleaseRecords() {
    m_actionHandler.ReleaseRecords();
}

void CQuillmereDoc::RequeueForMail(CImageEntry& record) {
    m_actionHandler.RequeueForMail(&record);
}
