#include "engine/image_store.h"

#include "engine/app_services.h"
#include "engine/pending_work_list.h"
#include "engine/status_text.h"
#include "platform/atomic_file.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/text_escape.h"
#include "platform/user_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <unordered_map>

namespace {

const char* const kPendingWorkFile = "Toto.txt";
// A pending-work list that is refused is kept under its name and this ending.
const char* const kRefusedSuffix = ".refused";
// The program writes a line of about a hundred bytes for each picture with work left; a list
// far larger than a million of them is some other file.
constexpr std::uintmax_t kMaxPendingWorkSize = 64 * 1024 * 1024;
constexpr size_t kShownJunkLines = 3;
constexpr int kStatusEveryNames = 500;
constexpr int kSubIndexCount = 256;
// What the pending-work list keeps of a record's flags, and where its file format goes. A mail
// that had not gone is work too: a camera that closes does not wait for a slow mail server.
constexpr std::uint16_t kPendingWorkFlags = IEF_SAVEPENDING | IEF_OVERLAYPENDING | IEF_MAILPENDING;
constexpr int kPendingFormatShift = 16;

int Sign(long long difference) {
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// A real directory: symbolic links are never followed out of the image folder.
bool IsRealDirectory(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.symlink_status(error).type() == std::filesystem::file_type::directory;
}

bool IsSymlink(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.is_symlink(error);
}

} // namespace

int CompareImageTime(const CImageEntry* first, const CImageEntry* second) {
    if (first->m_time != second->m_time) {
        return Sign(static_cast<long long>(first->m_time) - second->m_time);
    }
    // (sub-index + 1) modulo 256 puts the un-indexed picture (255) before ".0".
    return Sign(((first->m_subIndex + 1) & 0xFF) - ((second->m_subIndex + 1) & 0xFF));
}

int CompareImageType(const CImageEntry* first, const CImageEntry* second) {
    if (first->m_eventType != second->m_eventType) {
        return Sign(first->m_eventType - second->m_eventType);
    }
    return CompareImageTime(first, second);
}

int CompareImageCounter(const CImageEntry* first, const CImageEntry* second) {
    return Sign(static_cast<long long>(first->m_counter) - second->m_counter);
}

int CImageStore::CompareImages(const CImageEntry* first, const CImageEntry* second, int column) {
    int result = 0;
    switch (std::abs(column)) {
    case 1:
        result = Sign(std::strcmp(first->BuildFileName().c_str(), second->BuildFileName().c_str()));
        break;
    case 2:
        result = CompareImageTime(first, second);
        break;
    case 3:
        result = CompareImageCounter(first, second);
        break;
    default:
        break;
    }
    return column <= 0 ? -result : result;
}

CImageStore::~CImageStore() {
    CloseSearch();
}

void CImageStore::ClearStore() {
    ReleaseRecords();
    CloseSearch();
    m_reading = false;
    m_pCurrentNode = nullptr;
    m_pTargetFolder = nullptr;
    m_images.clear();
    PublishArrayState(true);
    m_folders.clear();
    std::fill(std::begin(m_imageCounts), std::end(m_imageCounts), 0);
}

void CImageStore::PublishArrayState(bool reordered) {
    const std::uint64_t changes = ArrayChanges(m_arrayState.load()) + (reordered ? 1 : 0);
    m_arrayState.store(MakeArrayState(changes, m_images.size()));
    WakeImageWorker();
}

void CImageStore::RestartImageWorker() {
    m_restartWorker.Set();
    WakeImageWorker();
}

CImageFolder* CImageStore::GetTargetFolder(std::time_t) {
    if (m_folders.empty()) {
        return nullptr;
    }
    const std::string path = GetNewPictureFolder();
    if (m_pTargetFolder && m_pTargetFolder->GetPath() == path) {
        return m_pTargetFolder;
    }
    m_pTargetFolder = FindOrCreateFolder(path);
    // A folder that a template names again (by the hour, say) may have gone once it emptied.
    if (m_pTargetFolder) {
        CAppServices::CreateFolderPath(GetImageDir() + path, false);
    }
    return m_pTargetFolder;
}

CImageFolder* CImageStore::FindOrCreateFolder(const std::string& path) {
    if (m_folders.empty()) {
        return nullptr;
    }
    std::string folderPath = path;
    if (!folderPath.empty() && folderPath.back() == '/') {
        folderPath.pop_back();
    }
    if (folderPath.empty()) {
        return m_folders.front().get();
    }
    const std::size_t slash = folderPath.rfind('/');
    CImageFolder* parent = slash == std::string::npos
                               ? m_folders.front().get()
                               : FindOrCreateFolder(folderPath.substr(0, slash + 1));
    if (!parent) {
        return nullptr;
    }
    const std::string name = slash == std::string::npos ? folderPath : folderPath.substr(slash + 1);
    for (const auto& folder : m_folders) {
        if (folder->m_pParent == parent && folder->m_name == name) {
            return folder.get();
        }
    }

    auto folder = std::make_unique<CImageFolder>();
    folder->m_pParent = parent;
    folder->m_name = name;
    folder->m_pCamera = parent->m_pCamera;
    CAppServices::CreateFolderPath(GetImageDir() + parent->GetPath() + name, false);
    CImageFolder* added = folder.get();
    m_folders.push_back(std::move(folder));
    NotifyViews(nullptr, HINT_FOLDERADDED, added);
    return added;
}

BOOL CImageStore::ScanImageFolder(const std::string& name, CImageFolder* parent) {
    if (!parent) {
        ClearStore();
        // The views still point at the records just freed.
        NotifyViews(nullptr, 0, nullptr);
    }
    CloseSearch();

    auto node = std::make_unique<CImageFolder>();
    node->m_pParent = parent;
    node->m_name = name;
    node->m_pCamera = GetStoreCamera();
    CImageFolder* added = node.get();
    m_folders.push_back(std::move(node));

    std::error_code error;
    std::filesystem::directory_iterator entries(GetImageDir() + added->GetPath(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string entryName = entries->path().filename().string();
        if (IsRealDirectory(*entries) && entryName[0] != '.') {
            ScanImageFolder(entryName, added);
        }
    }

    if (!parent) {
        m_namesRead = 0;
        m_reading = true;
        ReadImageListStep();
    }
    return TRUE;
}

bool CImageStore::OpenNextFolder() {
    for (const auto& folder : m_folders) {
        if (folder->m_read) {
            continue;
        }
        folder->m_read = true;
        m_pCurrentNode = folder.get();
        std::error_code error;
        std::filesystem::directory_iterator search(GetImageDir() + folder->GetPath(), error);
        if (!error && search != std::filesystem::directory_iterator()) {
            m_search = std::move(search);
            return true;
        }
    }
    return false;
}

void CImageStore::CloseSearch() {
    m_search.reset();
}

BOOL CImageStore::ReadImageListStep() {
    if (!m_reading) {
        return TRUE;
    }
    // A folder that cannot be searched, or holds nothing, is skipped.
    if (!m_search && !OpenNextFolder()) {
        FinishReading();
        return TRUE;
    }
    const std::filesystem::directory_entry& entry = **m_search;
    if (!IsRealDirectory(entry) && !IsSymlink(entry)) {
        AddImageFromFile(m_pCurrentNode, entry.path().filename().string());
        ++m_namesRead;
        if (m_namesRead % kStatusEveryNames == 0) {
            ShowStatus(qm::FormatString(IDS_IMAGES_READ, GetStoreTitle().c_str(), m_namesRead));
        }
    }
    std::error_code error;
    m_search->increment(error);
    if (error || *m_search == std::filesystem::directory_iterator()) {
        CloseSearch();
        if (!OpenNextFolder()) {
            FinishReading();
        }
    }
    return TRUE;
}

BOOL CImageStore::OnIdle() {
    if (!m_reading) {
        return FALSE;
    }
    ReadImageListStep();
    return m_reading ? TRUE : FALSE;
}

void CImageStore::FinishReading() {
    m_reading = false;
    const std::string title = GetStoreTitle();
    ShowStatus(qm::FormatString(IDS_SORT_IMAGES, title.c_str(), m_namesRead - 1));
    std::stable_sort(m_images.begin(), m_images.end(), [](const auto& first, const auto& second) {
        return CompareImageTime(first.get(), second.get()) < 0;
    });
    PublishArrayState(true);
    ShowStatus(qm::FormatString(IDS_FILL_LIST, title.c_str()));
    NotifyViews(nullptr, 0, nullptr);
    ReadPendingWork();
    ShowStatus(qm::LoadString(IDS_READY));
}

int CImageStore::AddImageFromFile(CImageFolder* folder, const std::string& name) {
    auto entry = std::make_unique<CImageEntry>();
    if (!entry->ParseFileName(folder, name)) {
        RemoveUnfinishedPicture(folder, name);
        return -1;
    }
    if (entry->m_eventType == EVT_TEMPORARY) {
        std::remove(entry->GetFullPath().c_str());
        return -1;
    }
    CountImage(entry->m_eventType, TRUE);
    return AppendImage(std::move(entry));
}

// A picture is written under its name and a temporary ending until it is whole; a run killed
// meanwhile leaves that file behind for ever, unless the scan takes it away. Only the temporary
// form of the program's own names is touched, and only when no writer holds it any more.
void CImageStore::RemoveUnfinishedPicture(CImageFolder* folder, const std::string& name) const {
    const std::string picture = qm::AtomicFileTarget(name);
    CImageEntry probe;
    if (!picture.empty() && probe.ParseFileName(folder, picture)) {
        qm::RemoveAbandonedAtomicFile(GetImageDir() + folder->GetPath() + name);
    }
}

void CImageStore::CountImage(int eventType, BOOL add) {
    if (eventType >= 0 && eventType < kEventTypeCount) {
        m_imageCounts[eventType] += add ? 1 : -1;
    }
}

int CImageStore::GetImageCountOfType(int eventType) const {
    return eventType >= 0 && eventType < kEventTypeCount ? m_imageCounts[eventType] : 0;
}

int CImageStore::AppendImage(std::unique_ptr<CImageEntry> entry) {
    m_images.push_back(std::move(entry));
    PublishArrayState(false);
    return static_cast<int>(m_images.size());
}

std::unique_ptr<CImageEntry> CImageStore::RemoveImage(int index) {
    if (index < 0 || index >= static_cast<int>(m_images.size())) {
        return nullptr;
    }
    std::unique_ptr<CImageEntry> entry = std::move(m_images[index]);
    m_images.erase(m_images.begin() + index);
    PublishArrayState(true);
    RemoveEmptiedFolders(entry->m_pFolder);
    return entry;
}

// Retention empties the sub-folders of past days one after another; a camera that runs for
// months would otherwise keep every one of them until it closes. The nodes stay, as views may
// point at them: a picture saved into one makes its folder again. A folder still named by a
// record (a picture waiting to be written) stays, and rmdir leaves alone what holds other files
// or is a link.
void CImageStore::RemoveEmptiedFolders(const CImageFolder* folder) const {
    for (; folder && folder->m_pParent && folder != m_pTargetFolder && !HoldsRecordsOf(folder);
         folder = folder->m_pParent) {
        if (rmdir((GetImageDir() + folder->GetPath()).c_str()) != 0) {
            return;
        }
    }
}

bool CImageStore::HoldsRecordsOf(const CImageFolder* folder) const {
    return std::any_of(m_images.begin(), m_images.end(),
                       [folder](const auto& image) { return image->m_pFolder == folder; });
}

void CImageStore::NotifyViews(CImageStoreView* sender, LPARAM hint, CStoreObject* object) {
    // A view may remove itself while it is told.
    const std::vector<CImageStoreView*> views = m_views;
    for (CImageStoreView* view : views) {
        if (view != sender) {
            view->OnUpdate(sender, hint, object);
        }
    }
}

void CImageStore::AddView(CImageStoreView* view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
        m_views.push_back(view);
    }
}

void CImageStore::RemoveView(CImageStoreView* view) {
    std::erase(m_views, view);
}

void CImageStore::ShowStatus(const std::string& text) const {
    SendStatusText(text);
}

bool CImageStore::NameIsOnDisk(const CImageEntry& entry) const {
    const std::string folder = GetImageDir() + entry.GetFolderPath();
    std::error_code error;
    for (int format = 0; format < kFileFormatCount; ++format) {
        if (std::filesystem::exists(
                std::filesystem::symlink_status(folder + entry.BuildFileName(format), error))) {
            return true;
        }
    }
    return false;
}

BOOL CImageStore::AssignSubIndex(CImageEntry& entry) {
    const int type = entry.m_eventType;
    if (type < 0 || type >= kEventTypeCount) {
        return FALSE;
    }
    int& count = m_sameSecondCount[type];
    std::bitset<kSubIndexCount>& used = m_usedSubIndexes[type];
    if (m_lastImageTime[type] == entry.m_time) {
        ++count;
    } else {
        m_lastImageTime[type] = entry.m_time;
        count = 0;
        used.reset();
    }
    // The 8-bit index wraps after 255 pictures of one second; names given before, in this run
    // or another, are skipped rather than overwritten.
    for (int step = 0; step < kSubIndexCount; ++step) {
        BYTE subIndex = static_cast<BYTE>(count + step);
        if (subIndex == 0 && !UsesDotZeroNames()) {
            subIndex = CImageEntry::kNoSubIndex;
        }
        if (used[subIndex]) {
            continue;
        }
        used.set(subIndex);
        entry.m_subIndex = subIndex;
        if (!NameIsOnDisk(entry)) {
            count += step;
            return TRUE;
        }
    }
    return FALSE;
}

void CImageStore::ReadPendingWork() {
    const std::string path = GetImageDir() + kPendingWorkFile;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return;
    }
    const std::string keptAs = path + kRefusedSuffix;
    if (size > kMaxPendingWorkSize) {
        std::filesystem::rename(path, keptAs, error);
        qm::ShowNotice("pending list refused", path,
                       qm::FormatString(IDS_PENDING_LIST_TOO_LARGE, path.c_str(),
                                        std::to_string(kMaxPendingWorkSize).c_str(),
                                        keptAs.c_str()));
        return;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        return;
    }
    const PendingWorkList list = ParsePendingWorkList(text);
    if (list.junk.empty()) {
        std::remove(path.c_str());
    } else {
        std::filesystem::rename(path, keptAs, error);
        qm::ShowNotice("pending list refused", path,
                       qm::FormatString(IDS_PENDING_LIST_JUNK, path.c_str(), keptAs.c_str(),
                                        qm::ShownLines(list.junk, kShownJunkLines).c_str()));
    }
    ApplyPendingWork(list);
}

void CImageStore::ApplyPendingWork(const PendingWorkList& list) {
    // Each record by its relative path; where two share one, the newest.
    std::unordered_map<std::string, CImageEntry*> records;
    records.reserve(m_images.size());
    for (const auto& image : m_images) {
        records[image->GetRelativePath()] = image.get();
    }
    bool found = false;
    for (const PendingWork& work : list.entries) {
        const auto record = records.find(work.relativePath);
        if (record == records.end()) {
            continue;
        }
        record->second->m_flags.store(static_cast<std::uint16_t>(work.value) & IEF_KNOWN);
        // The record was found by its file name, so it is a file; a format that is none
        // would leave it naming no file.
        const int format = (work.value >> kPendingFormatShift) & 0xFF;
        if (format < kFileFormatCount) {
            record->second->m_format = static_cast<BYTE>(format);
        }
        if (record->second->m_flags.load() & IEF_MAILPENDING) {
            RequeueForMail(*record->second);
        }
        found = true;
    }
    // The worker may already have passed these records.
    if (found) {
        RestartImageWorker();
    }
}

void CImageStore::CloseImageStore(const std::string& imageDir) {
    OverrideImageDir(imageDir);
    CloseImageStore();
    OverrideImageDir({});
}

void CImageStore::ChangeImageFolder(const std::string& previousDir) {
    CloseImageStore(previousDir);
    ScanImageFolder("", nullptr);
    NotifyViews(nullptr, 0, nullptr);
}

void CImageStore::CloseImageStore() {
    ReleaseRecords();
    CloseSearch();
    m_reading = false;
    std::vector<PendingWork> pending;
    for (auto& entry : m_images) {
        const std::uint16_t flags = entry->m_flags.load();
        if (flags & IEF_DELETE) {
            std::remove(entry->GetFullPath().c_str());
            continue;
        }
        // A picture that lives only in memory would be gone with its record. A raw frame still
        // to be stamped is kept raw, as BMP, with its work listed below.
        if ((flags & IEF_SAVEPENDING) && entry->m_format == FMT_MEMORY) {
            if (flags & IEF_OVERLAYPENDING) {
                // The static copy is of the stamped picture; it is not listed as work.
                entry->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_COPYSTATIC));
                entry->Save(FMT_BMP);
            } else if (entry->Save(GetSaveFormat())) {
                entry->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_SAVEPENDING));
            }
        }
        const std::uint16_t left = entry->m_flags.load() & kPendingWorkFlags;
        if (left && entry->m_format < kFileFormatCount) {
            pending.push_back(
                {entry->GetRelativePath(), left | entry->m_format.load() << kPendingFormatShift});
        }
    }
    m_images.clear();
    PublishArrayState(true);

    // The image folder itself stays: new pictures of the top folder need it.
    std::error_code error;
    for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder) {
        if ((*folder)->m_pParent) {
            std::filesystem::remove(GetImageDir() + (*folder)->GetPath(), error);
        }
    }
    if (!pending.empty()) {
        qm::ReplaceFileAtomically(GetImageDir() + kPendingWorkFile, FormatPendingWorkList(pending));
    }
    ClearStore();
}
