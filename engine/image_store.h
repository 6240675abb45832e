#pragma once

#include "engine/image_entry.h"
#include "engine/image_folder.h"
#include "platform/dispatch_wait.h"
#include "platform/win_types.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PendingWorkList;
class CCameraContext;

// Update hints the image store sends its views with the object concerned.
constexpr LPARAM HINT_IMAGEREMOVED = 16;
constexpr LPARAM HINT_SELECTIMAGE = 32;
constexpr LPARAM HINT_IMAGEADDED = 64;
constexpr LPARAM HINT_FOLDERSELECTED = 512;
constexpr LPARAM HINT_FOLDERADDED = 1024;

// A window that shows a camera's stored images (list, time chart, HTML page, playback pane).
class CImageStoreView {
public:
    // hint 0: everything changed, reload.
    virtual void OnUpdate(CImageStoreView* sender, LPARAM hint, CStoreObject* object) = 0;

protected:
    ~CImageStoreView() = default;
};

// Comparators of stored-image records, negative, zero or positive: by capture time with the
// un-indexed picture of a second first; by event type, then time; by counter.
int CompareImageTime(const CImageEntry* first, const CImageEntry* second);
int CompareImageType(const CImageEntry* first, const CImageEntry* second);
int CompareImageCounter(const CImageEntry* first, const CImageEntry* second);

// A camera's pictures and recordings in memory: the folder nodes mirroring its image folder
// and one record per file, read back by a scan that builds the folders at once and reads the
// files one name per idle call. The camera document is one; everything here runs on the GUI
// thread, except the image worker's events.
class CImageStore {
public:
    CImageStore() = default;
    virtual ~CImageStore();
    CImageStore(const CImageStore&) = delete;
    CImageStore& operator=(const CImageStore&) = delete;

    // The folder for a new picture; null before the first scan. The sub-folder template is
    // expanded with the current time.
    CImageFolder* GetTargetFolder(std::time_t captureTime);
    // The node of a relative path ending in "/", made with its directories as needed; "" is
    // the top node.
    CImageFolder* FindOrCreateFolder(const std::string& path);
    // With no parent: forgets every record and folder and reads the image folder again. The
    // folders are read at once, the files afterwards by OnIdle.
    BOOL ScanImageFolder(const std::string& name, CImageFolder* parent);
    // One file name of the reader; when every folder is read: sort, reload the views and apply
    // the pending-work list.
    BOOL ReadImageListStep();
    // TRUE while the reader has work left.
    BOOL OnIdle();
    // The new number of records, or -1 for a name that is not the program's and for a
    // leftover temporary frame, whose file is deleted; so is an unfinished picture file that a
    // killed run left behind.
    int AddImageFromFile(CImageFolder* folder, const std::string& name);
    void CountImage(int eventType, BOOL add);
    int GetImageCountOfType(int eventType) const;
    // Gives the record the next free same-second sub-index of its event type and time; a name
    // already on disk is skipped, so no picture overwrites another. FALSE when none is left.
    BOOL AssignSubIndex(CImageEntry& entry);

    // Every view, then the playback pane, hears of the change.
    void NotifyViews(CImageStoreView* sender, LPARAM hint, CStoreObject* object);
    void AddView(CImageStoreView* view);
    void RemoveView(CImageStoreView* view);
    // The list view's order: |column| 1 file name, 2 capture time, 3 counter; column 0 or
    // below sorts descending.
    static int CompareImages(const CImageEntry* first, const CImageEntry* second, int column);

    const std::vector<std::unique_ptr<CImageEntry>>& GetImages() const { return m_images; }
    // What other threads may watch of the record array, in one value: the number of records,
    // and a count of every change other than an append at the end (removal, reordering, a new
    // reading). Equal values mean the same records in the same places, plus any appended.
    std::uint64_t GetArrayState() const { return m_arrayState.load(); }
    static std::uint64_t ArrayRecordCount(std::uint64_t state) { return state & 0xFFFFFFFF; }
    static std::uint64_t ArrayChanges(std::uint64_t state) { return state >> 32; }
    static std::uint64_t MakeArrayState(std::uint64_t changes, std::uint64_t count) {
        return changes << 32 | count;
    }
    const std::vector<std::unique_ptr<CImageFolder>>& GetFolders() const { return m_folders; }
    // Takes the record; the new number of records.
    int AppendImage(std::unique_ptr<CImageEntry> entry);
    // Hands the record at index back to the caller, who has deleted its file. A sub-folder this
    // leaves without records and empty on disk goes from the disk, and so do its emptied
    // parents; the folder of new pictures stays.
    std::unique_ptr<CImageEntry> RemoveImage(int index);

    // Reads "Toto.txt" of the image folder into the records it names and deletes it. A list
    // with lines that are not the program's, or far too large, is kept aside and told of.
    void ReadPendingWork();
    void ApplyPendingWork(const PendingWorkList& list);
    // What closing the camera does with its pictures: files marked for deletion go, a picture
    // only in memory is saved, work still pending goes into "Toto.txt", empty sub-folders are
    // removed, and every record and folder is freed.
    void CloseImageStore();
    // The same against the folder the records were read from, when the folder setting already
    // names another: the pictures and "Toto.txt" stay in the old folder.
    void CloseImageStore(const std::string& imageDir);
    // After the folder setting changed away from previousDir: the records close against the
    // folder they came from, the new folder is read and the views reload.
    void ChangeImageFolder(const std::string& previousDir);
    // The image folder is there again after it went (a mount that went away and came back):
    // the records close against it and its pictures are read again, as after a change of folder.
    void ReadImageFolderAgain() { ChangeImageFolder(GetImageDir()); }

    // The camera's image folder, ending in "/".
    virtual std::string GetImageDir() const = 0;

    // Auto-reset: the image worker starts again from the first record.
    qm::Event m_restartWorker;
    // Sets m_restartWorker and wakes the worker.
    void RestartImageWorker();
    // Wakes the image worker, which rests until the records or their pending work change.
    void WakeImageWorker() { m_workerWake.Set(); }
    // On the image worker: rests until woken or the time is up; false when the time ran out.
    bool WaitForWorkerWake(std::chrono::milliseconds timeout) { return m_workerWake.Wait(timeout); }

protected:
    // The camera the folder nodes belong to.
    virtual CCameraContext* GetStoreCamera() = 0;
    // The relative path of the folder for new pictures: "" or the expanded sub-folder template.
    virtual std::string GetNewPictureFolder() = 0;
    virtual std::string GetStoreTitle() const = 0;
    virtual BOOL UsesDotZeroNames() const = 0;
    // While set (not empty), GetImageDir answers this folder instead of the setting.
    virtual void OverrideImageDir(const std::string& imageDir) = 0;
    // The file format in which a picture still in memory is saved when the camera closes.
    virtual int GetSaveFormat() const = 0;
    // Called before the records and folder nodes are freed (closing, rescanning): whoever still
    // holds some, or records of these folders still to join the store (a mail being sent, the
    // alarm engine's rings and recording), lets go of them first; a record kept joins the store.
    virtual void ReleaseRecords() {}
    // A record of the pending-work list whose mail had not gone when the camera closed.
    virtual void RequeueForMail(CImageEntry& /*record*/) {}

private:
    // After every change of the record array; reordered says it was not only an append.
    void PublishArrayState(bool reordered);
    void FinishReading();
    // Opens the next folder not yet read; false when every folder is read.
    bool OpenNextFolder();
    void CloseSearch();
    void ClearStore();
    bool NameIsOnDisk(const CImageEntry& entry) const;
    void RemoveEmptiedFolders(const CImageFolder* folder) const;
    bool HoldsRecordsOf(const CImageFolder* folder) const;
    void RemoveUnfinishedPicture(CImageFolder* folder, const std::string& name) const;
    void ShowStatus(const std::string& text) const;

    std::vector<std::unique_ptr<CImageEntry>> m_images;
    std::atomic<std::uint64_t> m_arrayState{0};
    // Auto-reset: set by every change of the records the worker may have work in.
    qm::Event m_workerWake;
    std::vector<std::unique_ptr<CImageFolder>> m_folders; // parents before their children
    int m_imageCounts[kEventTypeCount] = {};
    CImageFolder* m_pTargetFolder = nullptr;
    std::vector<CImageStoreView*> m_views;

    bool m_reading = false;
    std::optional<std::filesystem::directory_iterator> m_search;
    int m_namesRead = 0;
    CImageFolder* m_pCurrentNode = nullptr;

    // Per event type: the second of the last new picture and the sub-indexes given in it.
    std::time_t m_lastImageTime[kEventTypeCount] = {};
    int m_sameSecondCount[kEventTypeCount] = {};
    std::bitset<256> m_usedSubIndexes[kEventTypeCount];
};
