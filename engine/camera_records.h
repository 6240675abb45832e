#pragma once

#include "engine/capture_settings.h"
#include "engine/event_settings.h"
#include "engine/html_settings.h"
#include "engine/ras_settings.h"
#include "engine/switch_settings.h"
#include "engine/upload_settings.h"

#include <mutex>
#include <string>
#include <utility>

// The six settings records of a camera, as one value.
struct CCameraRecordSet {
    CCaptureSettings m_captureSettings;
    CEventSettings m_eventSettings;
    CSwitchSettings m_switchSettings;
    CRasSettings m_rasSettings;
    CUploadSettings m_uploadSettings;
    CHtmlSettings m_htmlSettings;
};

// A camera's settings records and the lock that guards them. The image worker, the mail and
// upload threads, the page builder and the web server read them while the GUI thread changes
// them, so they are reached only through this class: a copy, a read under the lock, or an edit
// under the lock. The callbacks of Read and Edit run under the lock and must not take it again
// (nothing they call may read or edit these records).
class CCameraRecords {
public:
    CCameraRecords() = default;
    CCameraRecords(const CCameraRecords&) = delete;
    CCameraRecords& operator=(const CCameraRecords&) = delete;

    CCameraRecordSet Copy() const;
    CCaptureSettings Capture() const;
    CEventSettings Events() const;
    CSwitchSettings Switches() const;
    CRasSettings Ras() const;
    CUploadSettings Upload() const;
    CHtmlSettings Html() const;
    // The capture window showing the camera, which the capture record names.
    CCaptureWnd* GetCaptureWnd() const;
    // The keyword template of the sub-folder new pictures go into; empty without sub-folders.
    std::string NewPictureSubFolder() const;
    // The format new pictures are saved in (the event record's image type).
    int SaveFormat() const;

    // For reads that a copy per call would make slow (the frame path) or that take several
    // fields that belong together.
    template <typename Reader> decltype(auto) Read(Reader&& reader) const {
        std::lock_guard lock(m_lock);
        return std::forward<Reader>(reader)(std::as_const(m_records));
    }
    // Every change of a record goes through here.
    template <typename Change> decltype(auto) Edit(Change&& change) {
        std::lock_guard lock(m_lock);
        return std::forward<Change>(change)(m_records);
    }

    // The module settings window works on the live records and keeps a backup of the capture,
    // event and switch records to go back to when it is cancelled.
    void Backup();
    void Restore();
    CCaptureSettings CaptureBackup() const;
    CEventSettings EventBackup() const;
    CSwitchSettings SwitchBackup() const;

private:
    // The capture window binds to the capture record itself: the image sources read their
    // settings through a pointer, on the GUI thread, where every change of the record is made.
    // It, and the motion check it runs, change the record under LockCaptureRecord().
    friend class CCaptureWnd;
    friend class CMotionDetector;
    CCaptureSettings& CaptureRecord() { return m_records.m_captureSettings; }
    std::unique_lock<std::mutex> LockCaptureRecord() const { return std::unique_lock(m_lock); }

    mutable std::mutex m_lock;
    CCameraRecordSet m_records;
    CCaptureSettings m_captureBackup;
    CEventSettings m_eventBackup;
    CSwitchSettings m_switchBackup;
};
