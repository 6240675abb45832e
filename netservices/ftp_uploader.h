#pragma once

#include "platform/dispatch.h"
#include "platform/dispatch_wait.h"
#include "platform/win_types.h"
#include "platform/window_messages.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCameraContext;
class CImageListCopy;
class CUploadTarget;

// A camera's upload job: on a thread of its own it builds the camera's page with upload names,
// puts new pictures and the page on an FTP server or into a folder under temporary names, and
// once all of them are there whole, renames them and those whose published name moved onto
// their names, the page last; then it deletes pictures that left the page and remembers in
// "qm_list.txt" what lies on the target under which name. A pass whose put fails leaves the
// published page and its pictures as they were; one whose rename fails leaves the page, and the
// pictures moved so far where "qm_list.txt" says. The camera keeps one; its window stops and
// deletes it.
class CFtpUploader {
public:
    // Reads "PassiveFTP" from the program key.
    explicit CFtpUploader(CCameraContext* camera);
    // Asks a run to stop and waits for it.
    virtual ~CFtpUploader();
    CFtpUploader(const CFtpUploader&) = delete;
    CFtpUploader& operator=(const CFtpUploader&) = delete;

    // FALSE while a run is under way; otherwise empties the log and starts a run.
    BOOL StartUpload();
    // Ends the passes and transfers of a run within seconds and keeps status messages back.
    void RequestStop();
    BOOL IsStopRequested() const { return m_stopRequested.load() ? TRUE : FALSE; }
    // Returns when no run is under way.
    void WaitForEnd();

    BOOL IsRunning() const { return m_running.load() ? TRUE : FALSE; }
    int GetProgress() const { return m_progress.load(); }
    std::time_t GetLastUpload() const { return m_lastUpload.load(); }
    // Copies, taken under the job's lock while a run may be writing them.
    std::string GetLogText() const;
    std::string GetLastMessage() const;
    // Why the last run failed, or the first of its steps that did; empty when all went well.
    std::string GetLastFailure() const;
    // The record ids of the pictures the page under way names; none between runs.
    std::vector<std::uint64_t> GetPicturesInTransfer() const;
    // Each step is written to the log text while set.
    void SetLogging(BOOL logging) { m_logging.store(logging != FALSE); }

    // Called with CActionHandler::kUploadUser when a run ends, whichever way: the camera's alarm
    // engine hangs up a dial-up connection that nothing else uses.
    void SetConnectionRelease(std::function<void(DWORD users)> release);
    // The pause before each pass on top of the camera's motion check period.
    void SetPassPause(std::chrono::milliseconds pause) { m_passPause = pause; }

private:
    struct Settings;
    struct WorkEntry;
    struct PassOutcome;

    void UploadThread();
    // Runs the passes and, unless stopped, gives the camera's records the marks of the last
    // page published and ends the wait of the new pictures for a page.
    void Run();
    // The passes on a connected target: the copies of the last page published and of the last
    // page made.
    void RunPasses(CUploadTarget& target, const Settings& settings,
                   std::shared_ptr<CImageListCopy>& published,
                   std::shared_ptr<CImageListCopy>& offered);
    Settings ReadSettings() const;
    // The target of the settings, or null with the run's message set.
    std::unique_ptr<CUploadTarget> MakeTarget(const Settings& settings);
    UINT Connect(CUploadTarget& target, const Settings& settings);
    void Disconnect(CUploadTarget& target);
    // One pass over the pictures the page build marked.
    PassOutcome UploadFiles(CUploadTarget& target, const CImageListCopy& images,
                            const Settings& settings);
    std::vector<WorkEntry> MakeWorkList(CUploadTarget& target, const CImageListCopy& images,
                                        const Settings& settings);

    bool Put(CUploadTarget& target, const std::string& localPath, const std::string& remoteName);
    bool Rename(CUploadTarget& target, const std::string& from, const std::string& to);
    bool Delete(CUploadTarget& target, const std::string& remoteName);
    // Logs a step as it starts and makes it the last message.
    void BeginStep(const std::string& text);
    // Completes the step's log line with "OK" or "failed" and the target's reason.
    bool EndStep(bool ok, const std::string& reason = {});
    void SetLastMessage(const std::string& text);
    // A failure that ends the run: last message, log line and error log.
    void ReportFailure(const std::string& text);
    // The run's failure for the status pane and the error log; the first of a run is kept.
    void NoteFailure(const std::string& reason);
    void PostStatus();

    CCameraContext* m_pCamera;
    BOOL m_passive = FALSE;
    std::atomic<std::time_t> m_lastUpload;
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_logging{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    qm::Event m_stopEvent{true};
    std::chrono::milliseconds m_passPause{2000};
    std::function<void(DWORD)> m_releaseConnection;

    mutable std::mutex m_lock; // guards the three texts and the pictures in transfer
    std::string m_logText;
    std::string m_lastMessage;
    std::string m_lastFailure;
    std::vector<std::uint64_t> m_picturesInTransfer;

    qm::WorkerThread m_thread;
};
