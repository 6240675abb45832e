#pragma once

#include "engine/action_transports.h"
#include "engine/camera_upload.h"
#include "engine/dial_up_users.h"
#include "engine/mail_queue.h"
#include "engine/rate_limit.h"
#include "platform/dispatch.h"
#include "platform/win_types.h"
#include "platform/window_messages.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAviWriter;
class CCameraContext;
class CCaptureControl;
class CImageEntry;
class CImageStore;
class CKestraLibrary;

// The alarm engine of one camera. It turns the capture window's checks into pictures to keep:
// it counts motion checks until an alarm is confirmed, holds the pictures taken before in a
// pre-alarm ring, takes post-alarm pictures after it, takes trigger pictures with a pre-trigger
// ring, and records alarm recordings with sound. Every picture it keeps is prepared (stamped
// and saved as far as the buffer type says), marked with its pending work and appended to the
// camera's image store, where the image worker finishes it. Everything runs on the GUI thread,
// except IsRunning, which workers ask too, and the mail queue, which the mail sender shares.
class CActionHandler {
public:
    // What a confirmed alarm reaches outside the camera, installed by the program at start-up;
    // whatever is not installed does nothing (tests install their own).
    struct Services {
        // The bound sound-capture library for recordings with sound.
        CKestraLibrary* soundLibrary = nullptr;
        // Plays a sound file asynchronously, unless a sound is still playing.
        std::function<void(const std::string& soundFile)> playSound;
        // Iconifies whatever window has the focus, of any program.
        std::function<void()> minimizeForegroundWindow;
        // Activates the camera's window and brings the main window to the front. It may have to
        // ask for the program password: the program does that after the motion check returned.
        std::function<void(CCameraContext& camera)> bringToForeground;
        // The tray icon: 0 idle, 1 running, 2 motion.
        std::function<void(int state)> setTrayIconState;
    };
    static void InstallServices(Services services);
    // A copy: any thread may ask while the program installs.
    static Services GetServices();

    // Quiet checks tolerated before the alarm count, or the recording, ends.
    static constexpr int kHoldOffChecks = 10;

    CActionHandler();
    virtual ~CActionHandler();
    CActionHandler(const CActionHandler&) = delete;
    CActionHandler& operator=(const CActionHandler&) = delete;

    // The camera it works for and the store its pictures join; both outlive the handler's use.
    void Init(CCameraContext& camera, CImageStore& store);

    // The capture window it drives, while the window exists: the window names itself through
    // its camera (CQuillmereDoc::SetCaptureControl).
    CCaptureControl* GetCaptureControl() const { return m_pCapture; }
    void SetCaptureControl(CCaptureControl* control) { m_pCapture = control; }

    // Monitoring: starts the capture window's checks (and the sound for recordings); FALSE
    // when the capture window cannot start. Stopping discards an open recording.
    BOOL Start();
    void Stop();
    // The capture window's running flag, which it sets as it starts and stops.
    BOOL IsRunning() const { return m_running.load() ? TRUE : FALSE; }
    void SetRunning(BOOL running) { m_running.store(running != FALSE); }
    // The capture window starts its checks afresh: no post-alarm pictures are left to take.
    void ClearPostAlarmPictures() { m_postAlarmPicturesLeft = 0; }
    // What the last Start or Stop made of monitoring: a settings window that stops and starts
    // the capture window for its own previews returns the camera to this state.
    BOOL IsMonitoringWanted() const { return m_monitoringWanted; }

    // One motion check of the capture window with its motion level.
    void OnMotionFrame(DWORD level);
    // The game-port trigger: active above the threshold, or still held after its release.
    void OnTriggerEvent(BOOL active);
    // A trigger poll while the trigger is idle: keeps the pre-trigger ring filled.
    void UpdateTriggerPreBuffer();
    // A picture to keep (inactivity, periodic or snapshot); the handler takes the record.
    void ProcessImage(CImageEntry* record);
    // Every frame: added to the alarm recording when one is open.
    void AddAviFrame();
    // A sound buffer for the open recording (UM_AUDIODATA).
    void OnAudioData(const BYTE* buffer, DWORD length);
    // Empties both rings, deleting their files and records (the camera closes).
    void ClearImageLists();
    // Ends the open recording: kept, it joins the camera's image store; else its file goes.
    void StopAviRecording(BOOL keep);
    // The camera's image store is about to free its records and folders (the camera closes, or
    // its folder is read again): nothing here may go on pointing at them. The mail thread is
    // waited for, the rings' pictures go with their files, and an open recording ends, kept when
    // it reached the alarm.
    void ReleaseRecords();

    // While monitoring is stopped the AVI settings page borrows the recorder (its test
    // recording, which OnAudioData then feeds) and the sound object (its level display).
    CAviWriter* GetRecorder() const { return m_recorder.get(); }
    // Finishes the file of the recorder in place and puts this one there; null leaves none.
    void SetRecorder(std::unique_ptr<CAviWriter> recorder);
    void* GetSoundObject() const { return m_soundObject; }
    void SetSoundObject(void* object) { m_soundObject = object; }
    // Closes the sound object, when one is open.
    void CloseSound();

    // ---- Actions of queued pictures, rate limits and dial-up users -----------------------
    // (action_handler_actions.cpp, action_handler_mail.cpp, action_handler_connection.cpp)

    // Connection users: the actions that want the dial-up line.
    static constexpr DWORD kNetSendUser = 4;
    static constexpr DWORD kMailUser = 8;
    static constexpr DWORD kUploadUser = 32;

    // On the image worker: the record's pending work and the actions it asks for. TRUE when the
    // record was saved by this call.
    BOOL CompleteImage(CImageEntry* record);
    // 0 started or held back by the rate limit, 1 the program could not be started.
    int RunProgram(CImageEntry* record);
    // 0 sent, 1 failed, 2 held back by the rate limit.
    int SendNetMessage(CImageEntry* record);
    // On the GUI thread; held back by its rate limit.
    void MinimizeForegroundWindow();

    // Queues a picture for mail when mail is on, no mail is being sent and the mail rate limit
    // allows. TRUE when queued.
    BOOL QueueForMail(CImageEntry* record);
    void SetUploadDue() { m_upload.SetDue(true); }
    BOOL IsUploadDue() const { return m_upload.IsDue() ? TRUE : FALSE; }
    // The pictures waiting for the next mail.
    std::vector<CImageEntry*> GetMailQueue() const;
    // Starts the mail thread when the queued pictures are due.
    void StartMailThread();
    // Waits for a running mail thread (the transport's time-outs bound the wait) and empties
    // the queue; before the records are freed. Queued pictures keep their mail mark.
    void JoinMailThread();
    BOOL IsMailRunning() const;
    // The camera closes without waiting for the mail on its way: the mail ends at once and its
    // pictures stay marked, so they go with the camera's pending work to its next start.
    void CancelMail();
    // The camera closes: a mail that does not go from now on keeps its pictures for the
    // pending work, as a cancelled one does.
    void KeepUnsentMail();
    // A picture whose mail was still to go when the camera last closed joins the queue again;
    // with mail switched off since, it loses its mark.
    void RequeueForMail(CImageEntry* record);
    // 0 sent, 1 failed, else the id of the error's text (2006: no address).
    int SendMailSmtp(CImageEntry* first, const std::vector<CImageEntry*>& pictures);
    int SendMailMapi(CImageEntry* first, const std::vector<CImageEntry*>& pictures);

    // Under the connection lock: adds the users and dials in when not connected. TRUE when
    // connected.
    BOOL AcquireConnection(DWORD users);
    // Removes the users and hangs up after the last one. TRUE when this call hung up.
    BOOL ReleaseConnection(DWORD users);

    // Every rate limit opens, as monitoring starts.
    void OpenRateLimits();
    // When each rate-limited action last started (mail: last ended).
    CRateLimit m_lastUpload;
    CRateLimit m_lastMinimize;
    CRateLimit m_lastNetSend;
    CRateLimit m_lastMail;
    CRateLimit m_lastProgramRun;

    // The camera's upload job, made at the first upload; null before.
    CUploadJob* GetUploadJob() const;
    // The camera's upload job, made now when there is none yet (the upload test of the settings
    // page); null without the network services.
    CUploadJob* MakeUploadJob();
    BOOL IsUploadRunning() const;
    // The pictures the running upload sends, which the image worker keeps for a while.
    CUploadHold GetUploadHold() const { return m_upload.GetHold(); }
    // Asks a running upload to stop; it does not wait.
    void RequestUploadStop();
    // Asks a running upload to stop, waits for it and deletes the job (the camera closes).
    void DeleteUploadJob();

private:
    // On the mail thread: sends one mail, gives up the line and restarts the mail's rate limit;
    // true when the mail went.
    bool SendMailThread(const CMailQueue::Job& job);
    // Counts the users in without dialling, so the line stays up until they come for it.
    void ReserveConnection(DWORD users);
    void StartUploadIfDue();
    void CheckFreeDisk() const;
    void DropUnwrittenPicture(CImageEntry& record, int reason);

    CMailQueue m_mail;
    CDialUpUsers m_dialUpUsers;
    CCameraUpload m_upload;
    // Since the last picture that was written, one could not be: the user has been told.
    std::atomic<bool> m_savesFailing{false};

    // ---- end of the actions ---------------------------------------------------------------

    using Ring = std::deque<std::unique_ptr<CImageEntry>>;

    std::unique_ptr<CImageEntry> NewImageEntry(int eventType, int counter) const;
    // The part of a picture's work done at once, by the buffer type.
    void PrepareImage(CImageEntry& record) const;
    // Buffer type 2: keeps the raw frame in memory for the worker, as long as few enough wait
    // there; FALSE when it is to be written as BMP instead.
    BOOL KeepRawPicture(CImageEntry& record) const;
    void QueueImage(std::unique_ptr<CImageEntry> record);
    void RunAlarmActions();
    // A recording that reached the alarm is kept; only a burst short of it is thrown away.
    void EndRecording();
    void SetTrayIconState(int state) const;
    // Drops the oldest records, with their files, until at most keep are left.
    static void TrimRing(Ring& ring, int keep);
    static void DeleteRecord(std::unique_ptr<CImageEntry> record);

    void UpdateAviRecording(DWORD level);
    void StartAviRecording(const CImageEntry& frame);
    void TellWhenSoundIsMissing(const CImageEntry& record);

    std::atomic<bool> m_running{false};
    // Raw frames of buffer type 2 in memory, not yet stamped by the worker; shared with the
    // records that hold them, which may outlive the handler.
    std::shared_ptr<std::atomic<int>> m_rawPicturesKept = std::make_shared<std::atomic<int>>(0);
    BOOL m_monitoringWanted = FALSE;
    std::unique_ptr<CImageEntry> m_recordingRecord;
    std::unique_ptr<CAviWriter> m_recorder;
    void* m_soundObject = nullptr;
    // Why a recording would have no sound, in the words of its notice; set when monitoring
    // starts with "Add Sound".
    std::string m_noSoundReason;
    bool m_recordingHasSound = false;
    bool m_noSoundTold = false;
    Ring m_preAlarmRing;
    Ring m_preTriggerRing;
    CCameraContext* m_pCamera = nullptr;
    CImageStore* m_pStore = nullptr;
    CCaptureControl* m_pCapture = nullptr;
    // Post-alarm pictures still to take after the last alarm check.
    int m_postAlarmPicturesLeft = 0;
    int m_holdOff = 0;
    int m_alarmCount = 0;
    BOOL m_alarmReached = FALSE;
    std::uint64_t m_lastMotionTick = 0;
    int m_recordingHold = 0;
    int m_recordingCount = 0;
    std::uint64_t m_recordingStart = 0;
};
