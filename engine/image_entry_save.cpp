#include "engine/app_services.h"
#include "engine/camera_context.h"
#include "engine/error_log.h"
#include "engine/image_entry.h"
#include "engine/image_folder.h"
#include "engine/picture_settings.h"
#include "imaging/image.h"
#include "platform/atomic_file.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace {

bool CopyFileWhole(const std::string& from, const std::string& to) {
    std::ifstream source(from, std::ios::binary);
    if (!source) {
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(source)),
                                  std::istreambuf_iterator<char>());
    qm::AtomicFile target(to);
    return !source.bad() && target.Write(bytes.data(), bytes.size()) && target.Commit();
}

bool FolderIsMissing(const std::string& path) {
    std::error_code error;
    return !std::filesystem::is_directory(std::filesystem::path(path).parent_path(), error);
}

} // namespace

int CImageEntry::ImageTypeOfFormat(int format) {
    switch (format) {
    case FMT_BMP:
        return kImageTypeBmp;
    case FMT_JPG:
        return kImageTypeJpg;
    case FMT_PNG:
        return kImageTypePng;
    default:
        return kImageTypeNone;
    }
}

BOOL CImageEntry::WritePicture(CImage& picture, const std::string& path, int format,
                               int jpegQuality) const {
    picture.SetJpegQuality(jpegQuality);
    // The image folder of a new camera, or one removed while the camera runs, may not exist;
    // it is looked for only when a save fails, not before every picture.
    if (!picture.SaveAs(path, ImageTypeOfFormat(format)) &&
        (!FolderIsMissing(path) || !CAppServices::CreateFolderPath(path, true) ||
         !picture.SaveAs(path, ImageTypeOfFormat(format)))) {
        return FALSE;
    }
    // The file's time is the capture time, whenever it was written; there is no creation time
    // to set on this platform.
    const timespec times[2] = {{m_time, 0}, {m_time, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return TRUE;
}

BOOL CImageEntry::Save(int format) {
    CCameraContext* camera = GetCamera();
    if (!camera || ImageTypeOfFormat(format) == kImageTypeNone) {
        return FALSE;
    }
    // Until the file is in place a reader must neither see the picture go nor miss the file.
    auto lock = LockImage();
    const CPictureSettings settings = camera->GetPictureSettings();
    // The record gives up its picture here: saved or not, it holds none afterwards.
    std::unique_ptr<CImage> owned(m_format == FMT_MEMORY ? m_pImage : nullptr);
    CImage* picture = m_pImage;
    m_pImage = nullptr;
    m_keptRaw.reset();

    std::string oldPath;
    const bool stamped = !picture && m_stampedForSave;
    if (stamped) {
        oldPath = GetFullPath();
        owned = std::move(m_stampedForSave);
        picture = owned.get();
    } else if (!picture) {
        oldPath = GetFullPath();
        owned = std::make_unique<CImage>();
        owned->Load(oldPath);
        picture = owned.get();
    }
    if (!picture->IsValid()) {
        return FALSE;
    }

    const BYTE previous = m_format;
    m_format = static_cast<BYTE>(format);
    const std::string newPath = GetFullPath();
    if (!WritePicture(*picture, newPath, format, settings.m_jpegQuality)) {
        if (!oldPath.empty()) {
            m_format = previous; // the old file is still there
        }
        if (stamped && !WritePicture(*picture, oldPath, previous, settings.m_jpegQuality)) {
            WriteErrorLog(qm::FormatString(IDS_STAMP_FAILED, oldPath.c_str()));
        }
        return FALSE;
    }
    if (!oldPath.empty() && oldPath != newPath) {
        // Not before the new name is on the disk, when the folder's sync waits for others.
        qm::FolderSyncBatch::RemoveAfterSync(oldPath);
    }
    if (m_flags.load() & IEF_COPYSTATIC) {
        CopyToStaticName(newPath, settings);
        m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_COPYSTATIC));
    }
    return TRUE;
}

void CImageEntry::CopyStaticIfDue() {
    CCameraContext* camera = GetCamera();
    if ((m_flags.load() & IEF_COPYSTATIC) && m_format < FMT_AVI && camera) {
        CopyToStaticName(GetFullPath(), camera->GetPictureSettings());
        m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_COPYSTATIC));
    }
}

void CImageEntry::CopyToStaticName(const std::string& path, const CPictureSettings& settings) {
    std::string name =
        (m_eventType == EVT_TIMER ? settings.m_timerStaticName : settings.m_motionStaticName) +
        "." + path.substr(path.rfind('.') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    CopyFileWhole(path, settings.m_imageDir + name);
}
