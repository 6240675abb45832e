#include "engine/camera_records.h"

CCameraRecordSet CCameraRecords::Copy() const {
    std::lock_guard lock(m_lock);
    return m_records;
}

CCaptureSettings CCameraRecords::Capture() const {
    std::lock_guard lock(m_lock);
    return m_records.m_captureSettings;
}

CEventSettings CCameraRecords::Events() const {
    std::lock_guard lock(m_lock);
    return m_records.m_eventSettings;
}

CSwitchSettings CCameraRecords::Switches() const {
    std::lock_guard lock(m_lock);
    return m_records.m_switchSettings;
}

CRasSettings CCameraRecords::Ras() const {
    std::lock_guard lock(m_lock);
    return m_records.m_rasSettings;
}

CUploadSettings CCameraRecords::Upload() const {
    std::lock_guard lock(m_lock);
    return m_records.m_uploadSettings;
}

CHtmlSettings CCameraRecords::Html() const {
    std::lock_guard lock(m_lock);
    return m_records.m_htmlSettings;
}

CCaptureWnd* CCameraRecords::GetCaptureWnd() const {
    std::lock_guard lock(m_lock);
    return m_records.m_captureSettings.m_pCaptureWnd;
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
    std::lock_guard lock(m_lock);
    return m_captureBackup;
}

CEventSettings CCameraRecords::EventBackup() const {
    std::lock_guard lock(m_lock);
    return m_eventBackup;
}

CSwitchSettings CCameraRecords::SwitchBackup() const {
    std::lock_guard lock(m_lock);
    return m_switchBackup;
}
