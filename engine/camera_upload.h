#pragma once

#include "engine/action_transports.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a running upload asks the image worker to keep: the pictures it sends, each for at most
// the limit past the time it was due to go. Empty when no upload runs.
struct CUploadHold {
    std::vector<std::uint64_t> m_pictures; // record ids
    // Whether a picture's id is among them.
    bool Holds(std::uint64_t id) const;
    std::chrono::milliseconds m_limit{0};
};

// A camera's upload job, made at the first upload and kept until the camera closes, and whether
// a queued picture asks for an upload. The image worker starts uploads; the GUI thread asks for
// progress and deletes the job.
class CCameraUpload {
public:
    CCameraUpload() = default;
    ~CCameraUpload();
    CCameraUpload(const CCameraUpload&) = delete;
    CCameraUpload& operator=(const CCameraUpload&) = delete;

    void SetDue(bool due) { m_due.store(due); }
    bool IsDue() const { return m_due.load(); }

    // Null before the first upload.
    CUploadJob* GetJob() const;
    // The job, made by `make` when there is none yet; null when it makes none.
    CUploadJob* GetOrMakeJob(const std::function<std::unique_ptr<CUploadJob>()>& make);
    bool IsRunning() const;
    CUploadHold GetHold() const;
    // Asks a running upload to stop, waits for it and deletes the job.
    void DeleteJob();

private:
    std::atomic<bool> m_due{false};
    mutable std::mutex m_lock;
    std::unique_ptr<CUploadJob> m_job; // under m_lock
};
