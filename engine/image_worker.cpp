#include "engine/image_worker.h"

#include "engine/action_handler.h"
#include "engine/camera_records.h"
#include "engine/error_log.h"
#include "engine/image_list.h"
#include "engine/image_store.h"
#include "engine/status_text.h"
#include "platform/atomic_file.h"
#include "platform/format_string.h"
#include "platform/thread_priority.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Pictures saved in one pass before they are reported: their folder is synced once for all.
constexpr size_t kPicturesPerSync = 16;
constexpr std::time_t kSecondsPerDay = 3600 * 24;

// Backlogs above which the worker moves up a priority class.
constexpr int kNormalBacklog = 50;
constexpr int kAboveNormalBacklog = 100;
constexpr int kHighestBacklog = 200;

// A folder made again is read once what others put there stays the same this long: a copy
// going on changes it sooner.
constexpr auto kImageFolderLookInterval = std::chrono::seconds(1);

// -1 below normal, 0 normal, 1 above normal, 2 highest.
int PriorityClassOf(int rest) {
    if (rest > kHighestBacklog) {
        return 2;
    }
    if (rest > kAboveNormalBacklog) {
        return 1;
    }
    return rest > kNormalBacklog ? 0 : -1;
}

using FolderIdentity = CImageWorkerHost::FolderIdentity;

FolderIdentity IdentityOf(const std::string& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return std::pair(status.st_dev, status.st_ino);
}

qm::ThreadPriority ThreadPriorityOf(int priorityClass) {
    return static_cast<qm::ThreadPriority>(priorityClass +
                                           static_cast<int>(qm::ThreadPriority::Normal));
}

// The worker's snapshot: the camera's records themselves. A snapshot that matched the array
// when it was taken, with nothing but appends since, only takes the new records.
class SnapshotRequest : public CImageListRequest {
public:
    SnapshotRequest(std::vector<CImageEntry*>& snapshot, std::optional<std::uint64_t> matched)
        : m_snapshot(snapshot), m_matched(matched) {}
    void CopyImageList(const CImageStore& store) override {
        const auto& images = store.GetImages();
        m_state = store.GetArrayState();
        const bool onlyAppended =
            m_matched &&
            CImageStore::ArrayChanges(*m_matched) == CImageStore::ArrayChanges(*m_state) &&
            CImageStore::ArrayRecordCount(*m_matched) == m_snapshot.size() &&
            m_snapshot.size() <= images.size();
        if (!onlyAppended) {
            m_snapshot.clear();
        }
        m_first = m_snapshot.size();
        for (std::size_t i = m_first; i < images.size(); ++i) {
            m_snapshot.push_back(images[i].get());
        }
    }
    // The array's state the snapshot now matches; none when the view did not answer.
    std::optional<std::uint64_t> GetState() const { return m_state; }
    // Where the records taken by this request begin.
    std::size_t GetFirst() const { return m_first; }

private:
    std::vector<CImageEntry*>& m_snapshot;
    std::optional<std::uint64_t> m_matched;
    std::optional<std::uint64_t> m_state;
    std::size_t m_first = 0;
};

class ImageWorker {
public:
    explicit ImageWorker(CImageWorkerHost& host)
        : m_host(host), m_store(*host.m_pStore), m_records(*host.m_pRecords),
          m_handler(*host.m_pHandler) {}

    // False once the stop event is set.
    bool RunPass();

private:
    struct Retention {
        BOOL m_deleteByAge;
        int m_maximumAge;
        BOOL m_limitMotion;
        int m_motionKept;
        int m_triggerKept;
        BOOL m_limitTimer;
        int m_timerKept;
        // New pictures wait for a page of the upload.
        BOOL m_uploadOn;
    };

    // Brings the snapshot up to the array; the GUI thread is asked only when the array changed.
    void FetchSnapshot();
    // Takes the record at index out of the snapshot and hands it to the view, which removes it
    // from the array unless it no longer is to go.
    void HandBackRemoved(size_t index, UINT message = UM_IMAGEDONE);
    void WorkPass();
    void ApplyRetention(const Retention& retention);
    // Notes whether the image folder went, or was made again, since the last look; a folder
    // that is there again is looked at until it settles.
    void WatchImageFolder();
    // After the image folder went: the records whose files went with it, which nothing else
    // holds, leave the list. A picture still to be written stays and makes the folder again.
    void DropRecordsOfVanishedFiles();
    // While a folder made again is looked at: once the pictures no record names stay unchanged
    // between two looks, the view reads the folder again when there are any, and the looking
    // ends when there are none.
    void ReadImageFolderOnceSettled();
    CImageWorkerHost::UnnamedPictures FindUnnamedPictures();
    // Hands the record at index to the view (UM_IMAGEDONE deletes its file, UM_IMAGEGONE does
    // not) and drops it from the snapshot.
    void DeleteRecord(size_t index, UINT message = UM_IMAGEDONE);
    // Of the records of the types without any flag, the oldest `due` are to go: deletes up to
    // `most` of them, passing over those the upload holds and, while it is on, those that wait
    // for its page and those newer than the oldest `due` records of the types.
    void DeleteOldestUnflagged(std::initializer_list<int> eventTypes, int due, int most,
                               BOOL uploadOn);
    // Reads which pictures the running upload sends, and forgets the ones it no longer does.
    void ReadUploadHold();
    // True while the running upload sends the picture, which is due to go, and it has waited
    // less than one transfer's time limit for it.
    bool IsHeldByUpload(const CImageEntry* record);
    Retention ReadRetention() const;
    void ShowDebugLine(int rest) const;
    // False when the stop event was set meanwhile.
    bool Idle() {
        m_store.WaitForWorkerWake(m_host.m_idleWait);
        return !m_host.m_stop.IsSet();
    }

    CImageWorkerHost& m_host;
    CImageStore& m_store;
    const CCameraRecords& m_records;
    CActionHandler& m_handler;
    std::vector<CImageEntry*> m_snapshot;
    // The array's state that the snapshot matches; none when it may not.
    std::optional<std::uint64_t> m_matched;
    int m_counts[kEventTypeCount] = {};
    int m_position = 0;
    int m_priorityClass = -1;
    bool m_changed = false;
    // A deletion waited for the upload; once nothing waits the worker starts from the first
    // record again.
    bool m_heldBack = false;
    // This pass kept a picture for the upload.
    bool m_heldInPass = false;
    bool m_uploadWasRunning = false;
    CUploadHold m_uploadHold;
    // Since when each picture the upload holds, by record id, has been due to go.
    std::unordered_map<std::uint64_t, std::chrono::steady_clock::time_point> m_dueSince;
    bool m_imageFolderChanged = false;
    // This worker asked the view to read the folder again: the view stops it first, and the
    // worker it starts afterwards looks on.
    bool m_readingAsked = false;
};

void ImageWorker::FetchSnapshot() {
    if (m_matched && *m_matched == m_store.GetArrayState()) {
        return;
    }
    SnapshotRequest request(m_snapshot, m_matched);
    if (!qm::SendMessage(m_host.m_listView, UM_GETIMAGELIST, reinterpret_cast<WPARAM>(&request))) {
        m_snapshot.clear();
    }
    m_matched = request.GetState();
    // Counted from the snapshot rather than read from the document's counters, which belong to
    // the GUI thread; the two agree, as the snapshot is the whole array.
    if (request.GetFirst() == 0) {
        std::fill(std::begin(m_counts), std::end(m_counts), 0);
    }
    for (size_t i = request.GetFirst(); i < m_snapshot.size(); ++i) {
        ++m_counts[m_snapshot[i]->m_eventType % kEventTypeCount];
    }
}

void ImageWorker::HandBackRemoved(size_t index, UINT message) {
    CImageEntry* record = m_snapshot[index];
    --m_counts[record->m_eventType % kEventTypeCount];
    m_snapshot.erase(m_snapshot.begin() + static_cast<std::ptrdiff_t>(index));
    qm::SendMessage(m_host.m_listView, message, reinterpret_cast<WPARAM>(record),
                    static_cast<LPARAM>(index));
    // The snapshot still matches when exactly this removal changed the array.
    if (m_matched) {
        const std::uint64_t removed =
            CImageStore::MakeArrayState(CImageStore::ArrayChanges(*m_matched) + 1,
                                        CImageStore::ArrayRecordCount(*m_matched) - 1);
        m_matched = m_store.GetArrayState() == removed ? std::optional(removed) : std::nullopt;
    }
}

void ImageWorker::DeleteRecord(size_t index, UINT message) {
    m_snapshot[index]->m_flags.fetch_or(IEF_DELETE);
    HandBackRemoved(index, message);
    if (m_position > static_cast<int>(index)) {
        --m_position;
    }
}

void ImageWorker::WorkPass() {
    // The pictures saved in this pass: each file is synced as it is written, their folders once
    // for all of them before any is reported.
    std::vector<std::pair<CImageEntry*, int>> saved;
    bool completedAny = false;
    {
        qm::FolderSyncBatch folderSyncs;
        for (; m_position < static_cast<int>(m_snapshot.size()); ++m_position) {
            CImageEntry* record = m_snapshot[m_position];
            const std::uint16_t flags = record->m_flags.load();
            if (flags == IEF_DELETE && !IsHeldByUpload(record)) {
                // The records completed in this pass start their upload when the batch ends,
                // and the saved ones are reported then: the removal waits for the next pass.
                if (completedAny) {
                    break;
                }
                const int index = m_position;
                HandBackRemoved(static_cast<size_t>(index));
                m_position = index - 1;
                m_changed = true;
                return;
            }
            if (!flags) {
                continue;
            }
            completedAny = true;
            if (m_handler.CompleteImage(record)) {
                saved.emplace_back(record, m_position);
                if (saved.size() == kPicturesPerSync) {
                    break;
                }
            }
        }
        // Starting mail or upload may fail: the pass's failure, as when it ran for each record.
        folderSyncs.Flush();
    }
    if (saved.empty()) {
        return;
    }
    for (const auto& [record, index] : saved) {
        qm::SendMessage(m_host.m_listView, UM_IMAGEDONE, reinterpret_cast<WPARAM>(record), index);
    }
    m_position = saved.front().second - 1;
    m_changed = true;
}

void ImageWorker::ReadUploadHold() {
    m_uploadHold = m_handler.GetUploadHold();
    std::erase_if(m_dueSince, [&](const auto& due) { return !m_uploadHold.Holds(due.first); });
}

bool ImageWorker::IsHeldByUpload(const CImageEntry* record) {
    if (!m_uploadHold.Holds(record->m_id)) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto since = m_dueSince.try_emplace(record->m_id, now).first->second;
    if (now - since >= m_uploadHold.m_limit) {
        return false;
    }
    m_heldInPass = true;
    return true;
}

void ImageWorker::DeleteOldestUnflagged(std::initializer_list<int> eventTypes, int due, int most,
                                        BOOL uploadOn) {
    // A picture the upload holds stays one of those due: it goes once the hold ends, and no
    // newer picture goes in its place. So does a new picture no page has had the chance to
    // show. With an upload on, only the oldest pictures over the limit may go at all: the
    // pictures of the published page carry upload marks and stay, and taking the oldest picture
    // without a flag instead would take each new one as it comes.
    int overLimit = due;
    for (size_t i = 0;
         i < m_snapshot.size() && due > 0 && most > 0 && (!uploadOn || overLimit > 0);) {
        const CImageEntry* record = m_snapshot[i];
        if (std::find(eventTypes.begin(), eventTypes.end(), record->m_eventType) ==
            eventTypes.end()) {
            ++i;
            continue;
        }
        --overLimit;
        if (record->m_flags.load() != 0) {
            ++i;
            continue;
        }
        --due;
        if ((uploadOn && record->m_awaitingPage.load()) || IsHeldByUpload(record)) {
            ++i;
        } else {
            DeleteRecord(i);
            --most;
        }
    }
}

void ImageWorker::ApplyRetention(const Retention& retention) {
    if (retention.m_deleteByAge) {
        const std::time_t now = qm::CurrentTime();
        for (size_t i = 0; i < m_snapshot.size();) {
            const CImageEntry* record = m_snapshot[i];
            const std::time_t ageDays = (now - record->m_time) / kSecondsPerDay;
            if (ageDays <= retention.m_maximumAge || (record->m_flags.load() & ~IEF_DELETE)) {
                break;
            }
            if (IsHeldByUpload(record)) {
                ++i;
            } else {
                DeleteRecord(i);
            }
        }
    }
    if (retention.m_limitMotion) {
        // Every picture over the limit in one pass; trigger and timer pictures one a pass.
        DeleteOldestUnflagged({EVT_MOTION, EVT_INACTIVITY},
                              m_counts[EVT_MOTION] + m_counts[EVT_INACTIVITY] -
                                  retention.m_motionKept,
                              std::numeric_limits<int>::max(), retention.m_uploadOn);
    }
    if (retention.m_triggerKept != 0) {
        DeleteOldestUnflagged({EVT_TRIGGER}, m_counts[EVT_TRIGGER] - retention.m_triggerKept, 1,
                              retention.m_uploadOn);
    }
    if (retention.m_limitTimer) {
        DeleteOldestUnflagged({EVT_TIMER}, m_counts[EVT_TIMER] - retention.m_timerKept, 1,
                              retention.m_uploadOn);
    }
}

void ImageWorker::WatchImageFolder() {
    // Another folder setting (the camera's file read after the worker started) is no change
    // of the folder.
    const std::string path = m_store.GetImageDir();
    const FolderIdentity folder = IdentityOf(path);
    const auto& seen = m_host.m_imageFolderSeen;
    if (seen && seen->first == path && seen->second != folder) {
        m_imageFolderChanged = true;
        // A mount that came back, or a copy put in place, holds pictures the records do not
        // know of; a folder made by the first picture saved holds none.
        if (folder) {
            m_host.m_imageFolderLook.emplace();
        }
    }
    m_host.m_imageFolderSeen.emplace(path, folder);
}

void ImageWorker::DropRecordsOfVanishedFiles() {
    if (!m_imageFolderChanged) {
        return;
    }
    m_imageFolderChanged = false;
    for (size_t i = 0; i < m_snapshot.size();) {
        const CImageEntry* record = m_snapshot[i];
        std::error_code error;
        if (record->m_flags.load() == 0 && !std::filesystem::exists(record->GetFullPath(), error) &&
            !error) {
            // Its file may be copied back meanwhile: the view leaves the name on the disk.
            DeleteRecord(i, UM_IMAGEGONE);
        } else {
            ++i;
        }
    }
}

CImageWorkerHost::UnnamedPictures ImageWorker::FindUnnamedPictures() {
    const std::string top = m_store.GetImageDir();
    CImageWorkerHost::UnnamedPictures pictures;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator
             entry(top, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code gone;
        const auto type = entry->symlink_status(gone).type();
        if (type == std::filesystem::file_type::directory) {
            if (name.starts_with('.')) {
                entry.disable_recursion_pending();
            }
            continue;
        }
        // The files the reader takes, under the names their records give them.
        CImageEntry probe;
        if (type != std::filesystem::file_type::symlink && probe.ParseFileName(nullptr, name) &&
            probe.m_eventType != EVT_TEMPORARY) {
            const std::string path = entry->path().string();
            pictures.emplace_back(path.substr(top.size(), path.size() - top.size() - name.size()) +
                                      probe.BuildFileName(),
                                  entry->file_size(gone), entry->last_write_time(gone));
        }
    }
    // The records as they are after the folder was seen: a picture the camera writes has its
    // record first.
    FetchSnapshot();
    std::unordered_set<std::string> named;
    for (const CImageEntry* record : m_snapshot) {
        named.insert(record->GetRelativePath());
    }
    std::erase_if(pictures,
                  [&](const auto& picture) { return named.contains(std::get<0>(picture)); });
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

void ImageWorker::ReadImageFolderOnceSettled() {
    auto& last = m_host.m_imageFolderLook;
    const auto now = std::chrono::steady_clock::now();
    if (!last || m_readingAsked ||
        (last->m_taken && now - last->m_when < kImageFolderLookInterval)) {
        return;
    }
    CImageWorkerHost::UnnamedPictures pictures = FindUnnamedPictures();
    if (!last->m_taken || pictures != last->m_pictures) {
        last->m_taken = true;
        last->m_when = now;
        last->m_pictures = std::move(pictures);
        return;
    }
    // A picture that a reading already met and that is still unnamed (its record went with
    // the limits but its file stayed, say) asks for no other reading.
    std::erase_if(pictures, [&](const auto& picture) {
        return std::binary_search(last->m_read.begin(), last->m_read.end(), picture);
    });
    if (pictures.empty()) {
        last.reset();
        return;
    }
    // What is put in while the view reads is looked for afterwards.
    last->m_taken = false;
    last->m_read.insert(last->m_read.end(), pictures.begin(), pictures.end());
    std::sort(last->m_read.begin(), last->m_read.end());
    m_readingAsked = true;
    qm::PostMessage(m_host.m_listView, UM_IMAGEFOLDERBACK);
}

ImageWorker::Retention ImageWorker::ReadRetention() const {
    return m_records.Read([](const CCameraRecordSet& records) -> Retention {
        const CEventSettings& events = records.m_eventSettings;
        return {events.m_deleteByAge,
                events.m_maximumAge,
                events.m_limitMotionPictures,
                events.m_motionPicturesKept,
                records.m_switchSettings.m_triggerPicturesKept,
                events.m_limitTimerPictures,
                events.m_timerPicturesKept,
                records.m_uploadSettings.m_uploadOn};
    });
}

void ImageWorker::ShowDebugLine(int rest) const {
    std::string line;
    for (int type = 0; type < kEventTypeCount; ++type) {
        line += qm::FormatString("%s: %d, ", GetEventPrefix(type), m_counts[type]);
    }
    line += qm::FormatString("LastToDo: %d, Rest: %d, ListSize: %d, Thread: %d", m_position, rest,
                             static_cast<int>(m_snapshot.size()), m_priorityClass);
    SendStatusText(line);
}

bool ImageWorker::RunPass() {
    if (m_host.m_stop.IsSet()) {
        return false;
    }
    if (m_store.m_restartWorker.Wait(std::chrono::milliseconds(0))) {
        m_position = 0;
    }
    WatchImageFolder();
    FetchSnapshot();
    ReadUploadHold();
    m_heldInPass = false;
    m_changed = false;
    m_position = std::max(m_position, 0);
    WorkPass();
    if (m_changed) {
        FetchSnapshot();
    }
    // The pass may have started an upload.
    ReadUploadHold();

    // Pictures the upload still sends stay until its run is over, or for one transfer's time
    // limit at most; every other picture goes on time.
    DropRecordsOfVanishedFiles();
    ReadImageFolderOnceSettled();
    ApplyRetention(ReadRetention());
    if (m_heldInPass) {
        m_heldBack = true;
    } else if (m_heldBack) {
        m_heldBack = false;
        m_position = 0;
    }

    const bool uploadRunning = m_handler.IsUploadRunning();
    // A run's end gave the published page's marks back: the deletions they held may go now, and
    // a picture that came during the run, after its last page, starts the next one.
    if (m_uploadWasRunning && !uploadRunning) {
        m_position = 0;
    }
    m_uploadWasRunning = uploadRunning;
    const int rest = static_cast<int>(m_snapshot.size()) - m_position;
    const int priorityClass = uploadRunning ? -1 : PriorityClassOf(rest);
    if (priorityClass != m_priorityClass) {
        m_priorityClass = priorityClass;
        qm::SetCurrentThreadPriority(ThreadPriorityOf(priorityClass));
    }
    if (rest <= 0) {
        // Queued mail may be waiting for its oldest picture to age, with no newer one coming.
        m_handler.StartMailThread();
    }
    // During an upload the worker goes on only as it is woken: the upload's end wakes it.
    if ((rest <= 0 || uploadRunning) && !Idle()) {
        return false;
    }
    if (m_host.m_debug) {
        ShowDebugLine(rest);
    }
    return true;
}

} // namespace

void CImageWorkerHost::Stop() {
    m_stop.Set();
    if (m_pStore) {
        m_pStore->WakeImageWorker();
    }
}

DWORD ImageWorkerThread(CImageWorkerHost& host) {
    qm::SetCurrentThreadPriority(qm::ThreadPriority::Lowest);
    ImageWorker worker(host);
    try {
        while (worker.RunPass()) {
        }
    } catch (...) {
        WriteCaughtError("ConvertImages failed");
        qm::PostMessage(host.m_videoPane, WM_COMMAND, ID_MONITOR_STOP);
        host.m_ended.store(true);
    }
    return 0;
}
