/*
 * Implements the reads and the backup of CCameraRecords. Every method here holds m_lock for all of
 * its work, so each result is a copy taken from one consistent state and never a reference into
 * the live records. Backup and Restore move only the capture, event and switch records between the
 * live set and their backups; the RAS, upload and HTML records are left as they are.
 */
#include "engine/camera_records.h"

namespace {

// The return value is built while the guard still holds the lock, and the guard is released only
// after that, so a concurrent Edit cannot change the record partway through the copy.
template <typename Record> Record CopyUnder(std::mutex& lock, const Record& record) {
    std::lock_guard guard(lock);
    return record;
}

} // namespace

CCameraRecordSet CCameraRecords::Copy() const {
    return CopyUnder(m_lock, m_records);
}

CCaptureSettings CCameraRecords::Capture() const {
    return CopyUnder(m_lock, m_records.m_captureSettings);
}

CEventSettings CCameraRecords::Events() const {
    return CopyUnder(m_lock, m_records.m_eventSettings);
}

CSwitchSettings CCameraRecords::Switches() const {
    return CopyUnder(m_lock, m_records.m_switchSettings);
}

CRasSettings CCameraRecords::Ras() const {
    return CopyUnder(m_lock, m_records.m_rasSettings);
}

CUploadSettings CCameraRecords::Upload() const {
    return CopyUnder(m_lock, m_records.m_uploadSettings);
}

CHtmlSettings CCameraRecords::Html() const {
    return CopyUnder(m_lock, m_records.m_htmlSettings);
}

CCaptureWnd* CCameraRecords::GetCaptureWnd() const {
    return CopyUnder(m_lock, m_records.m_captureSettings.m_pCaptureWnd);
}

// Both fields are read under one lock, so the flag and the template come from the same edit; two
// separate getters could pair an old flag with a new template.
std::string CCameraRecords::NewPictureSubFolder() const {
    std::lock_guard lock(m_lock);
    const CCaptureSettings& capture = m_records.m_captureSettings;
    return capture.m_useSubFolder ? capture.m_subFolderTemplate : std::string();
}

int CCameraRecords::SaveFormat() const {
    return CopyUnder(m_lock, m_records.m_eventSettings.m_imageType);
}

void CCameraRecords::Backup() {
    std::lock_guard lock(m_lock);
    m_captureBackup = m_records.m_captureSettings;
    m_eventBackup = m_records.m_eventSettings;
    m_switchBackup = m_records.m_switchSettings;
}

void CCameraRecords::Restore() {
    std::lock_guard lock(m_lock);
    m_records.m_captureSettings = m_captureBackup;
    m_records.m_eventSettings = m_eventBackup;
    m_records.m_switchSettings = m_switchBackup;
}

CCaptureSettings CCameraRecords::CaptureBackup() const {
    return CopyUnder(m_lock, m_captureBackup);
}

CEventSettings CCameraRecords::EventBackup() const {
    return CopyUnder(m_lock, m_eventBackup);
}

CSwitchSettings CCameraRecords::SwitchBackup() const {
    return CopyUnder(m_lock, m_switchBackup);
}
