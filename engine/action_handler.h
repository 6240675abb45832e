#pragma once

#include "platform/dispatch.h"
#include "platform/dispatch_wait.h"
#include "platform/win_types.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAviWriter;
class CCaptureControl;
class CImageEntry;
class CKestraLibrary;
class CQuillmereDoc;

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
        std::function<void(CActionHandler& handler)> minimizeForegroundWindow;
        // Activates the camera's window and brings the main window to the front.
        std::function<void(CQuillmereDoc& doc)> bringToForeground;
        // The tray icon: 0 idle, 1 running, 2 motion.
        std::function<void(int state)> setTrayIconState;
    };
    static void InstallServices(Services services);

    // Quiet checks tolerated before the alarm count, or the recording, ends.
    static constexpr int kHoldOffChecks = 10;

    CActionHandler();
    virtual ~CActionHandler();
    CActionHandler(const CActionHandler&) = delete;
    CActionHandler& operator=(const CActionHandler&) = delete;

    void Init(CQuillmereDoc* doc);

    // Monitoring: starts the capture window's checks (and the sound for recordings); FALSE
    // when the capture window cannot start. Stopping discards an open recording.
    BOOL Start();
    void Stop();
    // The capture window's running flag, which it sets as it starts and stops.
    BOOL IsRunning() const { return m_running.load() ? TRUE : FALSE; }
    void SetRunning(BOOL running) { m_running.store(running != FALSE); }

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

    // Pictures waiting for the mail sender (owned by the camera's image store), under
    // m_connectionLock together with the connection state below.
    std::vector<CImageEntry*> m_mailQueue;
    std::string m_statusText;
    std::mutex m_connectionLock;
    bool m_connected = false;
    int m_connectionUsers = 0;
    BOOL m_uploadDue = FALSE;
    // When each rate-limited action last ran.
    std::time_t m_lastUpload = 0;
    std::time_t m_lastMinimize = 0;
    std::time_t m_lastNetSend = 0;
    std::time_t m_lastMail = 0;
    std::time_t m_lastProgramRun = 0;
    qm::WorkerThread m_mailThread;

private:
    using Ring = std::deque<std::unique_ptr<CImageEntry>>;

    std::unique_ptr<CImageEntry> NewImageEntry(int eventType, int counter) const;
    // The part of a picture's work done at once, by the buffer type.
    void PrepareImage(CImageEntry& record) const;
    void QueueImage(std::unique_ptr<CImageEntry> record);
    void ApplyMailRule(CImageEntry& record);
    void RunAlarmActions();
    void SetTrayIconState(int state) const;
    // Drops the oldest records, with their files, until at most keep are left.
    static void TrimRing(Ring& ring, int keep);
    static void DeleteRecord(std::unique_ptr<CImageEntry> record);

    void UpdateAviRecording(DWORD level);
    void StartAviRecording(const CImageEntry& frame);
    void CloseSound();

    std::atomic<bool> m_running{false};
    std::unique_ptr<CImageEntry> m_recordingRecord;
    std::unique_ptr<CAviWriter> m_recorder;
    void* m_soundObject = nullptr;
    Ring m_preAlarmRing;
    Ring m_preTriggerRing;
    CQuillmereDoc* m_pDoc = nullptr;
    int m_holdOff = 0;
    int m_alarmCount = 0;
    BOOL m_alarmReached = FALSE;
    std::uint64_t m_lastMotionTick = 0;
    int m_recordingHold = 0;
    int m_recordingCount = 0;
    std::uint64_t m_recordingStart = 0;
};
