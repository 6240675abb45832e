/*
 * Names, records and hands back the recovery copies of unsaved cameras. FreeRecoveryCopyName picks
 * a path whose copy and mask are both absent. RecordRecoveryCopy stores the camera and copy in the
 * first free numbered pair of the "Recovery Copies" settings section. TakeRecoveryCopies reads the
 * pairs from 1 up to the first missing one, deleting each pair as it goes.
 */
#include "shell/recovery_copies.h"

#include "engine/quillmere_doc.h"
#include "platform/registry_profile.h"

namespace {

constexpr char kSection[] = "Recovery Copies";
// The next start tells of at most this many copies.
constexpr int kMaxRecorded = 99;

std::string CameraEntry(int number) {
    return "Camera" + std::to_string(number);
}

std::string CopyEntry(int number) {
    return "Copy" + std::to_string(number);
}

} // namespace

std::filesystem::path FreeRecoveryCopyName(const std::string& cameraFile, const std::string& title,
                                           const std::filesystem::path& folder) {
    const std::filesystem::path camera(cameraFile);
    const std::filesystem::path place = cameraFile.empty() ? folder : camera.parent_path();
    const std::string stem =
        cameraFile.empty() ? std::filesystem::path(title).stem().string() : camera.stem().string();
    const std::string extension = cameraFile.empty() ? ".qlm" : camera.extension().string();
    // The loop has no bound; it ends only at a number whose copy name and mask name are both free.
    for (int number = 1;; ++number) {
        const std::string mark =
            number == 1 ? " (recovered)" : " (recovered " + std::to_string(number) + ")";
        std::filesystem::path candidate = place / (stem + mark + extension);
        // A mask left beside an earlier copy would be opened with this one.
        std::error_code error;
        auto taken = [&](const std::filesystem::path& file) {
            // symlink_status makes a link count as taken, even when what it points to is missing.
            return std::filesystem::exists(std::filesystem::symlink_status(file, error));
        };
        if (!taken(candidate) && !taken(CQuillmereDoc::GetMaskFileName(candidate.string()))) {
            return candidate;
        }
    }
}

void RecordRecoveryCopy(const RecoveryCopy& copy) {
    // The first pair whose Copy entry is empty gets filled; when all kMaxRecorded pairs are in
    // use, the copy is not recorded.
    for (int number = 1; number <= kMaxRecorded; ++number) {
        if (qm::GetProfileString(kSection, CopyEntry(number)).empty()) {
            qm::WriteProfileString(kSection, CameraEntry(number), copy.camera);
            qm::WriteProfileString(kSection, CopyEntry(number), copy.copy);
            return;
        }
    }
}

std::vector<RecoveryCopy> TakeRecoveryCopies() {
    std::vector<RecoveryCopy> copies;
    for (int number = 1; number <= kMaxRecorded; ++number) {
        std::string copy = qm::GetProfileString(kSection, CopyEntry(number));
        // Pairs are read only up to the first empty Copy entry, and each pair read is deleted.
        if (copy.empty()) {
            break;
        }
        copies.push_back({qm::GetProfileString(kSection, CameraEntry(number)), std::move(copy)});
        qm::DeleteProfileEntry(kSection, CameraEntry(number));
        qm::DeleteProfileEntry(kSection, CopyEntry(number));
    }
    return copies;
}
