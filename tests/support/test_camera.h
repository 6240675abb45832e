#pragma once

#include "engine/action_handler.h"
#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "engine/image_entry.h"
#include "engine/image_store.h"
#include "engine/keyword_expansion.h"
#include "imaging/image.h"
#include "support/fake_list_view.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace qm::test {

// When the first test picture was taken: 2024-12-14 02:03:06 UTC.
constexpr std::time_t kFirstTestPicture = 1734141786;

// Makes picture names fixed: local time is UTC for the rest of the test.
inline void UseUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// A stored picture second seconds after kFirstTestPicture, in folder ("" or "day/") of store,
// appended and counted as the alarm engine does; with content, its file is written with that
// text.
inline CImageEntry& AddTestPicture(CImageStore& store, int eventType, int second,
                                   std::uint16_t flags = 0, const std::string& folder = "",
                                   const std::string& content = {}) {
    auto record = std::make_unique<CImageEntry>();
    record->m_pFolder = store.FindOrCreateFolder(folder);
    record->m_eventType = static_cast<BYTE>(eventType);
    record->m_time = kFirstTestPicture + second;
    record->m_counter = second;
    record->m_subIndex = CImageEntry::kNoSubIndex;
    record->m_format = eventType == EVT_AVI ? FMT_AVI : FMT_JPG;
    record->m_flags = flags;
    CImageEntry& added = *record;
    if (!content.empty()) {
        std::ofstream(added.GetFullPath(), std::ios::binary) << content;
    }
    store.CountImage(eventType, TRUE);
    store.AppendImage(std::move(record));
    return added;
}

// A 24-bit picture of one grey.
inline std::unique_ptr<CImage> MakeGreyPicture(int width, int height, BYTE grey = 0x80) {
    auto picture = std::make_unique<CImage>();
    picture->Create(width, height, 24, -1);
    std::fill(picture->GetBits(), picture->GetBits() + picture->GetImageSize(), grey);
    return picture;
}

// A new record of store, taken at time, that owns a picture of one grey; null when the store
// has no folder for it yet.
inline std::unique_ptr<CImageEntry> NewTestPicture(CImageStore& store, int eventType,
                                                   std::time_t time, int width = 320,
                                                   int height = 240) {
    auto entry = std::make_unique<CImageEntry>();
    if (!entry->InitNew(&store, nullptr, time, eventType, 0)) {
        return nullptr;
    }
    entry->SetImage(MakeGreyPicture(width, height));
    return entry;
}

// A camera without a document, for what reaches a camera only through CCameraContext and its
// pictures through CImageStore: keyword texts, the page builder, the uploader, the image worker
// and the alarm engine. It has the built-in default settings, the title "Cam.qlm", a private
// temporary image folder without sub-folders (read when the camera is made) and a list view.
// Times are UTC (UseUtc). As in the document, its title, list view and
// running state may change while other threads read them.
class TestCamera : public CImageStore, public CCameraContext {
public:
    TestCamera() {
        UseUtc();
        m_actionHandler.Init(*this, *this);
        m_records.Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = Dir();
            records.m_captureSettings.m_useSubFolder = FALSE;
        });
        ScanImageFolder("", nullptr);
        while (OnIdle()) {
        }
        SetListView(m_view.Get());
    }
    // Closes as the document does: the alarm engine lets go of the records before the store
    // frees them.
    ~TestCamera() override {
        m_actionHandler.StopAviRecording(FALSE);
        m_actionHandler.DeleteUploadJob();
        m_actionHandler.ClearImageLists();
        CloseImageStore();
    }

    std::string Dir() const { return m_dir.Path().string() + "/"; }
    CCameraContext& Context() { return *this; }
    FakeListView& View() { return m_view; }

    // A stored picture of the camera (AddTestPicture).
    CImageEntry& AddPicture(int eventType, int second, std::uint16_t flags = 0,
                            const std::string& folder = "", const std::string& content = {}) {
        return AddTestPicture(*this, eventType, second, flags, folder, content);
    }

    CCameraRecords& Records() override { return m_records; }
    const CCameraRecords& Records() const override { return m_records; }
    std::string GetTitle() const override {
        std::lock_guard lock(m_stateLock);
        return m_title;
    }
    void SetTitle(const std::string& title) {
        std::lock_guard lock(m_stateLock);
        m_title = title;
    }
    int GetCameraNumber() const override { return static_cast<int>(GetOpenCameras().size()) + 1; }
    HWND GetListView() const override {
        std::lock_guard lock(m_stateLock);
        return m_listView;
    }
    void SetListView(HWND view) {
        std::lock_guard lock(m_stateLock);
        m_listView = view;
    }
    bool IsMonitoring() const override { return m_actionHandler.IsRunning() != FALSE; }
    std::string GetImageDir() const override {
        {
            std::lock_guard lock(m_stateLock);
            if (!m_imageDirOverride.empty()) {
                return m_imageDirOverride;
            }
        }
        return m_records.Read(
            [](const CCameraRecordSet& records) { return records.m_captureSettings.m_imageDir; });
    }
    int GetTitleHeight() const override { return m_titleHeight.load(); }
    void SetTitleHeight(int height) override { m_titleHeight.store(height); }
    CPictureSettings GetPictureSettings() const override {
        CPictureSettings settings = m_records.Read([](const CCameraRecordSet& records) {
            return PictureSettingsOf(records.m_eventSettings);
        });
        settings.m_imageDir = GetImageDir();
        return settings;
    }
    void WakeImageWorker() override { CImageStore::WakeImageWorker(); }
    WPARAM GetMessageKey() const override { return reinterpret_cast<WPARAM>(this); }

    CActionHandler m_actionHandler;

protected:
    CCameraContext* GetStoreCamera() override { return this; }
    std::string GetNewPictureFolder() override {
        const std::string subFolder = m_records.NewPictureSubFolder();
        return subFolder.empty() ? subFolder : ExpandKeywords(this, subFolder);
    }
    std::string GetStoreTitle() const override { return GetTitle(); }
    BOOL UsesDotZeroNames() const override { return FALSE; }
    void OverrideImageDir(const std::string& imageDir) override {
        std::lock_guard lock(m_stateLock);
        m_imageDirOverride = imageDir;
    }
    int GetSaveFormat() const override { return m_records.SaveFormat(); }
    void ReleaseRecords() override { m_actionHandler.ReleaseRecords(); }
    void RequeueForMail(CImageEntry& record) override { m_actionHandler.RequeueForMail(&record); }

private:
    TempDir m_dir; // outlives the store, which leaves its files on closing
    CCameraRecords m_records;
    mutable std::mutex m_stateLock;
    std::string m_title = "Cam.qlm"; // under m_stateLock
    HWND m_listView = nullptr;       // under m_stateLock
    std::string m_imageDirOverride;  // under m_stateLock
    std::atomic<int> m_titleHeight{0};
    FakeListView m_view{*this};
};

} // namespace qm::test
