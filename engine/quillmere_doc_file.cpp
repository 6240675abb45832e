/*
 * Loads, saves and records camera files for CQuillmereDoc. Opening a camera and reading the
 * template both go through LoadCameraFileLines, which fills m_iniFile with the file's text.
 * ReadCameraFile then turns that text into the document's settings, and every problem is reported
 * through Tell without waiting. Opening also loads the mask beside the camera file and the logo
 * named in the event settings. Saving runs the other way: WriteCameraFiles serialises into
 * m_iniFile, checks the saved size, then writes the mask and the camera file, and OnSaveDocument
 * reports a failure or, on success, updates the start-up and reopen lists in the user's profile
 * key.
 */
#include "engine/app_services.h"
#include "engine/camera_file.h"
#include "engine/camera_file_damage.h"
#include "engine/capture_control.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/system_error_text.h"
#include "platform/user_services.h"
#include "platform/window_messages.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Joined to the application directory whenever no template path has been set.
constexpr char kTemplateFile[] = "Default.qm";
// Appended to the camera file's name without its extension to name the mask bitmap.
constexpr char kMaskSuffix[] = "Mask.bmp";
// Masks are held at 24 bits per pixel; LoadMask converts pictures of any other depth.
constexpr int kMaskDepth = 24;
// How many consecutive AutoStart values UpdateStartList reads back.
constexpr int kStartListSize = 9;
// How many Open values RecordForReopening looks at for a free slot.
constexpr int kReopenListSize = 9;

// Shared by GetTemplateFile and SetTemplateFile; while it is empty, the default template in the
// application directory is used.
std::string g_templateFile;

// The running program's path, read from the /proc/self/exe link; if the link cannot be read, the
// error is swallowed and the result is empty. It is the target of the start-up shortcut.
std::string ProgramFile() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// Puts each item on its own line, newline first, so {"a", "b"} gives "\na\nb" and the list starts
// below the message text; an empty list gives empty text.
std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += "\n" + item;
    }
    return text;
}

// What opening a camera meets is told without waiting for anyone: a camera that the start-up
// opens with nobody at the screen runs all the same.
void Tell(const char* kind, const std::string& path, const std::string& text) {
    qm::ShowNotice(kind, path, text);
}

// Unusable keys and dropped schedule entries each get their own notice, and only when that list is
// non-empty.
void TellProblems(const std::string& path, const CameraFileProblems& problems) {
    if (!problems.unusable.empty()) {
        Tell("unusable keys", path,
             qm::FormatString(IDS_UNUSABLE_KEYS, path.c_str(), Joined(problems.unusable).c_str()));
    }
    if (!problems.dropped.empty()) {
        Tell("dropped schedule entries", path,
             qm::FormatString(IDS_SCHEDULE_ENTRIES_DROPPED, path.c_str(),
                              Joined(problems.dropped).c_str()));
    }
}

} // namespace

std::string CQuillmereDoc::GetMaskFileName(const std::string& cameraFile) {
    // The camera file without its extension (".qlm", four characters).
    constexpr size_t kExtensionLength = 4;
    // Example: "/cams/door.qlm" becomes "/cams/doorMask.bmp"; a name of four characters or fewer
    // keeps nothing and gives "Mask.bmp" alone.
    size_t keep = cameraFile.size() > kExtensionLength ? cameraFile.size() - kExtensionLength : 0;
    return cameraFile.substr(0, keep) + kMaskSuffix;
}

std::string CQuillmereDoc::GetTemplateFile() {
    return g_templateFile.empty() ? CAppServices::GetAppDir() + kTemplateFile : g_templateFile;
}

void CQuillmereDoc::SetTemplateFile(const std::string& path) {
    g_templateFile = path;
}

bool CQuillmereDoc::LoadCameraFileLines(const std::string& path) {
    // Cleared first, so after any false return the document holds no lines from an earlier file.
    m_iniFile.Clear();
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    // A size that cannot be read, for example for a missing file, fails silently; only the later
    // failures are reported.
    if (error) {
        return false;
    }
    if (size > kMaxCameraFileSize) {
        Tell("not a camera file", path, qm::FormatString(IDS_NOT_A_CAMERA_FILE, path.c_str()));
        return false;
    }
    // Cleared so that an errno left over from earlier is not reported as this read's cause; EIO is
    // reported when the stream failed without setting errno.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    // Binary mode reads every byte as it is, with no newline translation, before the damage check
    // looks at the text.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        Tell("camera file unreadable", path,
             qm::FormatString(
                 IDS_CAMERA_FILE_UNREADABLE, path.c_str(),
                 GetSystemErrorText(static_cast<DWORD>(errno != 0 ? errno : EIO)).c_str()));
        return false;
    }
    // Damage is only reported: the text is still loaded and the open goes ahead.
    if (const CameraFileDamage damage = CheckCameraFileText(text); damage.Any()) {
        Tell("camera file damaged", path,
             qm::FormatString(IDS_CAMERA_FILE_DAMAGED, path.c_str(),
                              DescribeCameraFileDamage(damage).c_str()));
    }
    m_iniFile.LoadText(text);
    return true;
}

// A missing or unreadable template leaves the current settings as they are; a template that was
// read leaves the document marked unmodified.
void CQuillmereDoc::ReadTemplate() {
    std::string path = GetTemplateFile();
    if (!LoadCameraFileLines(path)) {
        return;
    }
    TellProblems(path, ReadCameraFile(m_iniFile, *this));
    SetModifiedFlag(FALSE);
}

// Sets up a new document with the defaults, the default image folder and a scan of that folder,
// and marks it modified. When there is a camera window, the camera settings command is posted to
// it, so it is handled from the message queue after this call returns.
BOOL CQuillmereDoc::OnNewDocument() {
    SetDefaults();
    const std::string imageDir = GetDefaultImageDir(this);
    m_records.Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_imageDir = imageDir; });
    ScanImageFolder("", nullptr);
    SetModifiedFlag(TRUE);
    if (m_cameraWindow) {
        qm::PostMessage(m_cameraWindow, WM_COMMAND, ID_CAMERA_SETTINGS);
    }
    return TRUE;
}

BOOL CQuillmereDoc::OnOpenDocument(const std::string& path) {
    SetDefaults();
    if (!LoadCameraFileLines(path)) {
        return FALSE;
    }
    TellProblems(path, ReadCameraFile(m_iniFile, *this));
    // Copied straight after reading, before the mask, the logo and the folder scan, and used at
    // the end to choose the capture source.
    const CCaptureSettings capture = m_records.Capture();
    SetPathName(path);
    LoadMask(path);
    if (const std::string unreadable = LoadLogo(); !unreadable.empty()) {
        Tell("logo unreadable", path, qm::FormatString(IDS_LOGO_UNREADABLE, unreadable.c_str()));
    }
    // The pending-work list is applied by the reader once it has read the files back.
    ScanImageFolder("", nullptr);
    // The source is set only when a capture control exists and the settings do not ask to
    // disconnect while stopped.
    if (CCaptureControl* control = GetCaptureControl(); control && !capture.m_disconnectIfStopped) {
        control->SetSource(capture.m_deviceName, capture.m_sourceType);
    }
    // Unmodified, since the settings now match the file just read.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CQuillmereDoc::LoadMask(const std::string& cameraFile) {
    // The previous mask is dropped first, so a camera file without a mask, or with one that cannot
    // be used, leaves the document with none.
    m_pMask.reset();
    std::string path = GetMaskFileName(cameraFile);
    std::error_code error;
    // No mask file is not a problem and is not reported; only a file that fails to load or convert
    // is.
    if (!std::filesystem::exists(path, error)) {
        return;
    }
    auto mask = std::make_unique<CImage>();
    if (mask->Load(path) && (mask->GetDepth() == kMaskDepth || mask->ConvertDepth(kMaskDepth))) {
        m_pMask = std::move(mask);
        return;
    }
    Tell("mask unreadable", cameraFile, qm::FormatString(IDS_MASK_UNREADABLE, path.c_str()));
}

// Returns empty when a logo was set or none is wanted; otherwise it returns the path that could
// not be loaded. The settings are copied out inside the Read callback, and the image is loaded
// after it returns.
std::string CQuillmereDoc::LoadLogo() {
    std::string file;
    BOOL transparent = FALSE;
    COLORREF transparentColor = kNoColor;
    m_records.Read([&](const CCameraRecordSet& records) {
        const CEventSettings& events = records.m_eventSettings;
        if (events.m_addLogo) {
            file = events.m_logoFile;
        }
        transparent = events.m_transparentLogo;
        transparentColor = events.m_transparentColor;
    });
    if (file.empty()) {
        SetLogo(nullptr);
        return {};
    }
    // A name starting with '/' is used as is; any other name is joined to the application
    // directory. The file is non-empty here, so front() is valid.
    std::string path = file.front() == '/' ? file : CAppServices::GetAppDir() + file;
    auto logo = std::make_unique<CImage>();
    // A picture that loads but is not valid or has no positive size counts as unreadable too; the
    // old logo is cleared either way.
    if (!logo->Load(path) || !logo->IsValid() || logo->GetWidth() <= 0 || logo->GetHeight() <= 0) {
        SetLogo(nullptr);
        return path;
    }
    if (transparent) {
        logo->SetTransparentColor(transparentColor);
    }
    SetLogo(std::move(logo));
    return {};
}

// Serialises the settings into m_iniFile and checks the size before anything is written, so a save
// that is too large leaves both files on disk untouched. The mask is written only when one is
// loaded.
CQuillmereDoc::CameraFilesWrite CQuillmereDoc::WriteCameraFiles(const std::string& path) {
    CameraFilesWrite result;
    WriteCameraFile(*this, m_iniFile);
    // Lines gain a CR and new keys on the way out: a file that opened may grow past what
    // opening accepts, and such a file could never be opened again.
    if (m_iniFile.GetSavedSize() > kMaxCameraFileSize) {
        result.tooLarge = true;
        return result;
    }
    // The mask first: a camera file whose mask was lost would open as a different camera.
    auto failed = [&](const std::string& file) {
        // Records which file failed and the errno of that write, or EIO when none was set, and
        // returns a copy of the result.
        result.unwritten = file;
        result.reason = errno != 0 ? errno : EIO;
        return result;
    };
    // Cleared before each write, so the reason belongs to that write alone.
    errno = 0;
    if (m_pMask && !m_pMask->SaveAs(GetMaskFileName(path), kImageTypeBmp)) {
        return failed(GetMaskFileName(path));
    }
    errno = 0;
    if (!m_iniFile.Save(path)) {
        return failed(path);
    }
    return result;
}

BOOL CQuillmereDoc::OnSaveDocument(const std::string& path) {
    // Cleared before writing and set again on any failure, so the flag ends up clear only after
    // both files were written.
    SetModifiedFlag(FALSE);
    const CameraFilesWrite written = WriteCameraFiles(path);
    if (!written.Written()) {
        SetModifiedFlag(TRUE);
        const std::string reason = GetSystemErrorText(static_cast<DWORD>(written.reason));
        std::string text;
        // Too large is checked first; otherwise a failure naming the camera file is a camera-file
        // failure, and any other is the mask's.
        if (written.tooLarge) {
            text = qm::FormatString(IDS_CAMERA_FILE_TOO_LARGE, path.c_str(),
                                    std::to_string(kMaxCameraFileSize).c_str());
        } else if (written.unwritten == path) {
            text = qm::FormatString(IDS_CAMERA_FILE_SAVE_FAILED, path.c_str(), reason.c_str());
        } else {
            text = qm::FormatString(IDS_MASK_SAVE_FAILED, written.unwritten.c_str(), path.c_str(),
                                    reason.c_str());
        }
        qm::MessageBox(text, qm::MB_ICONSTOP);
        return FALSE;
    }
    // The next start opens these paths: only a file that was written may be named there.
    UpdateStartList(path);
    // With m_untitledAtClose set, the saved path is also added to the Open list.
    if (m_untitledAtClose) {
        RecordForReopening(path);
    }
    SetPathName(path);
    return TRUE;
}

BOOL CQuillmereDoc::SaveCopy(const std::string& path) {
    // Writes without touching the modified flag, the path name or the lists. The cause goes back
    // through errno: EFBIG for a file that is too large, otherwise the failed write's errno.
    const CameraFilesWrite written = WriteCameraFiles(path);
    errno = written.tooLarge ? EFBIG : written.reason;
    return written.Written() ? TRUE : FALSE;
}

// Reads AutoStart1, AutoStart2 and so on up to the first missing or empty value, deleting each one
// and dropping any equal to path. It appends path when m_autoStart is set, then writes the list
// back numbered from 1. Example: AutoStart1=a, AutoStart2=b and path b give a, b with auto-start
// on, and a alone with it off.
void CQuillmereDoc::UpdateStartList(const std::string& path) const {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    std::vector<std::string> list;
    for (int number = 1; number <= kStartListSize; ++number) {
        std::string name = "AutoStart" + std::to_string(number);
        std::string entry;
        if (!key.ReadSubKeyString(name, entry, {}) || entry.empty()) {
            break;
        }
        key.DeleteValue(name);
        if (entry != path) {
            list.push_back(entry);
        }
    }
    if (m_autoStart) {
        list.push_back(path);
    }
    for (size_t i = 0; i < list.size(); ++i) {
        key.WriteString("AutoStart" + std::to_string(i + 1), list[i]);
    }
    const std::string title = CAppServices::GetAppTitle();
    // The Startup shortcut points at the program with "/a" while any entry remains, and gets an
    // empty program path when the list is empty.
    CAppServices::UpdateShortcut("Startup", title, list.empty() ? "" : ProgramFile(), "/a");
}

void CQuillmereDoc::RecordForReopening(const std::string& path) const {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    // Finds the first Open slot from 1 that is missing or empty, stopping after kReopenListSize.
    int number = 1;
    std::string entry;
    while (number <= kReopenListSize &&
           key.ReadSubKeyString("Open" + std::to_string(number), entry, {}) && !entry.empty()) {
        ++number;
    }
    key.WriteString("Open" + std::to_string(number), path);
    // The value after the new entry is deleted so the list ends there. Example: with Open1 and
    // Open2 set, path goes into Open3 and Open4 is removed.
    key.DeleteValue("Open" + std::to_string(number + 1));
}
