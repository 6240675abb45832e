/*
 * Keeps one upload job behind m_lock. A caller's factory makes it on first request, the queries
 * report whether it runs and which pictures it holds, and DeleteJob, which the destructor also
 * runs, takes it away.
 */
#include "engine/camera_upload.h"

#include <algorithm>

bool CUploadHold::Holds(std::uint64_t id) const {
    return std::find(m_pictures.begin(), m_pictures.end(), id) != m_pictures.end();
}

CCameraUpload::~CCameraUpload() {
    DeleteJob();
}

CUploadJob* CCameraUpload::GetJob() const {
    std::lock_guard lock(m_lock);
    return m_job.get();
}

CUploadJob* CCameraUpload::GetOrMakeJob(const std::function<std::unique_ptr<CUploadJob>()>& make) {
    std::lock_guard lock(m_lock);
    if (!m_job && make) {
        m_job = make();
    }
    return m_job.get();
}

bool CCameraUpload::IsRunning() const {
    std::lock_guard lock(m_lock);
    return m_job && m_job->IsRunning();
}

CUploadHold CCameraUpload::GetHold() const {
    std::lock_guard lock(m_lock);
    if (!m_job || !m_job->IsRunning()) {
        return {};
    }
    return {m_job->GetPicturesInTransfer(), m_job->GetTransferTimeLimit()};
}

void CCameraUpload::DeleteJob() {
    std::unique_ptr<CUploadJob> job;
    {
        std::lock_guard lock(m_lock);
        // The job is destroyed when job leaves scope, after the lock is released, so its
        // destructor never runs under m_lock.
        job = std::move(m_job);
    }
}
