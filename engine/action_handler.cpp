/*
 * Turns each check of one camera into kept pictures and alarm recordings. OnMotionFrame and
 * OnTriggerEvent decide which frames become records, and the motion path and
 * UpdateTriggerPreBuffer fill the pre-event rings. Every record that is kept goes through
 * PrepareImage and then QueueImage into the camera's image store. Settings are read afresh from
 * the camera's records on each call, so a changed setting applies at the next check. The alarm
 * recording runs alongside: UpdateAviRecording opens and ends it from the motion level,
 * AddAviFrame and OnAudioData feed it, and StopAviRecording either appends its record or removes
 * its file. Init must come before any check, and records are made only while a capture window is
 * set.
 */
#include "engine/action_handler.h"

#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "engine/capture_control.h"
#include "engine/image_entry.h"
#include "engine/image_store.h"
#include "engine/kestra_library.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/installed_hook.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/tick_clock.h"
#include "platform/user_services.h"

#include <cstdio>
#include <tuple>
#include <utility>

namespace {

// Shared by every camera's handler; GetServices hands out a copy, so a caller keeps using what was
// installed when it asked.
qm::InstalledHook<CActionHandler::Services> g_services;

// Values of the capture settings' buffer type; any other value takes PrepareImage's raw-frame
// path.
constexpr int kBufferTypeAtOnce = 0;
constexpr int kBufferTypeOverlaid = 1;
// Raw frames a camera keeps in memory for its worker (buffer type 2): about what a worker that
// keeps up has not taken yet. Beyond them the worker is behind, and a frame is written as BMP
// first rather than piling up in memory.
constexpr int kRawPicturesKept = 8;

// A record in memory (FMT_MEMORY), or one still borrowing the capture window's frame (FMT_NEW),
// has no file to remove.
bool HasFile(const CImageEntry& record) {
    return record.m_format != FMT_MEMORY && record.m_format != FMT_NEW;
}

} // namespace

void CActionHandler::InstallServices(Services services) {
    g_services.Install(std::move(services));
}

CActionHandler::Services CActionHandler::GetServices() {
    return g_services.Get();
}

CActionHandler::CActionHandler() = default;

// An open recording is discarded rather than kept, then the sound closes; the mail thread is
// joined before the upload job goes.
CActionHandler::~CActionHandler() {
    StopAviRecording(FALSE);
    CloseSound();
    JoinMailThread();
    DeleteUploadJob();
}

void CActionHandler::Init(CCameraContext& camera, CImageStore& store) {
    m_pCamera = &camera;
    m_pStore = &store;
}

// Rate limits open before the capture window starts; a failed start returns FALSE with monitoring
// still not wanted and no sound opened.
BOOL CActionHandler::Start() {
    OpenRateLimits();
    CCaptureControl* capture = m_pCapture;
    if (!capture || !capture->Start()) {
        return FALSE;
    }
    m_monitoringWanted = TRUE;
    capture->InvalidateParent(FALSE);

    const CCaptureSettings settings = m_pCamera->Records().Capture();
    CKestraLibrary* sound = GetServices().soundLibrary;
    // Sound is set up only for alarm recordings with sound, and only when no object is open yet,
    // as when the AVI settings page left one. m_noSoundReason is overwritten at each step reached,
    // so it names the furthest: no bound library, then a device that did not open, then, on
    // success, sound that never arrived.
    if (!m_soundObject && settings.m_alarmRecording && settings.m_recordSound) {
        m_noSoundReason = qm::LoadString(IDS_NO_SOUND_LIBRARY);
        if (sound && sound->IsBound()) {
            m_noSoundReason =
                qm::FormatString(IDS_SOUND_DEVICE_NOT_OPENED, settings.m_soundDevice.c_str(),
                                 settings.m_soundFormat.c_str());
            void* object = sound->KESTRA_CreateObject();
            if (object && sound->KESTRA_CreateBuffer(object, settings.m_soundDevice,
                                                     settings.m_soundFormat)) {
                // The library's notices go to the capture window's handle.
                sound->KESTRA_SetNotifyWnd(object, capture->GetSafeHwnd());
                m_soundObject = object;
                m_noSoundReason =
                    qm::FormatString(IDS_NO_SOUND_ARRIVED, settings.m_soundDevice.c_str());
            } else if (object) {
                // An object whose buffer failed is closed at once, so m_soundObject stays null.
                sound->KESTRA_CloseKestra(object);
            }
        }
    }
    return TRUE;
}

void CActionHandler::Stop() {
    m_monitoringWanted = FALSE;
    if (CCaptureControl* capture = m_pCapture) {
        capture->Stop(FALSE);
        capture->InvalidateParent(FALSE);
    }
    SetTrayIconState(0);
    EndRecording();
    CloseSound();
}

void CActionHandler::EndRecording() {
    // Kept only when the burst reached the alarm and the writer is still OK; StopAviRecording
    // returns at once without a writer.
    StopAviRecording(m_recorder && m_alarmReached && m_recorder->IsOK());
}

void CActionHandler::CloseSound() {
    CKestraLibrary* sound = GetServices().soundLibrary;
    // Without the library the object cannot be closed, but the pointer is cleared anyway so
    // nothing uses it again.
    if (m_soundObject && sound) {
        sound->KESTRA_CloseKestra(m_soundObject);
    }
    m_soundObject = nullptr;
}

// The capture window allocates the record and the handler takes ownership; null without a capture
// window, or when the window makes none.
std::unique_ptr<CImageEntry> CActionHandler::NewImageEntry(int eventType, int counter) const {
    CCaptureControl* capture = m_pCapture;
    return std::unique_ptr<CImageEntry>(capture ? capture->NewImageEntry(eventType, counter)
                                                : nullptr);
}

void CActionHandler::OnMotionFrame(DWORD level) {
    struct {
        BOOL alarmRecording;
        DWORD motionThreshold;
        int alarmLimit;
        BOOL saveImages;
        int postAlarmPictures;
        int preAlarmPictures;
    } settings{};
    // The settings are copied in one Read call and used from the copy for the rest of the check.
    m_pCamera->Records().Read([&](const CCameraRecordSet& records) {
        const CCaptureSettings& capture = records.m_captureSettings;
        const CEventSettings& events = records.m_eventSettings;
        settings = {capture.m_alarmRecording,   capture.m_motionThreshold,
                    capture.m_alarmLimit,       events.m_saveImages,
                    events.m_postAlarmPictures, events.m_preAlarmPictures};
    });
    // The recording is updated first, from the same level, apart from the picture counting below.
    if (settings.alarmRecording) {
        UpdateAviRecording(level);
    }
    BOOL save = FALSE;
    BOOL alarm = FALSE;
    BOOL post = FALSE;
    // Example with threshold 100, alarm limit 2 and 3 post-alarm pictures: levels 150, 150, 150
    // raise the count to 1, 2, 3. The third exceeds 2, so it is the alarm: the ring is flushed and
    // the next three quiet checks become post-alarm pictures. Each motion check restarts the
    // hold-off at 10.
    if (level > settings.motionThreshold) {
        m_holdOff = kHoldOffChecks;
        save = settings.saveImages;
        if (++m_alarmCount > settings.alarmLimit) {
            alarm = TRUE;
            m_postAlarmPicturesLeft = settings.postAlarmPictures;
            RunAlarmActions();
        }
        SetTrayIconState(2);
    } else {
        // On quiet checks, post-alarm pictures come first and do not use up the hold-off. Only
        // after them does the hold-off count down, and only after that does the alarm count reset.
        if (m_postAlarmPicturesLeft > 0) {
            --m_postAlarmPicturesLeft;
            save = alarm = settings.saveImages;
            post = TRUE;
        } else if (m_holdOff > 0) {
            --m_holdOff;
        } else {
            m_alarmCount = 0;
            // The ring is cut to the pre-alarm length before this check's picture joins it, so it
            // holds one more between checks; a length of 3 leaves 4 pictures.
            TrimRing(m_preAlarmRing, settings.preAlarmPictures);
        }
        SetTrayIconState(1);
    }

    // A picture is made when it is to be saved or a pre-alarm ring is wanted. It joins the ring
    // either way, and it reaches the store only when an alarm flushes the ring.
    if (save || settings.preAlarmPictures != 0) {
        auto record = NewImageEntry(EVT_MOTION, static_cast<int>(level));
        if (!record) {
            return;
        }
        // A picture not saved for itself is a pre-event picture; post marks those taken in the
        // post-alarm phase.
        if (!save) {
            record->m_flags.fetch_or(IEF_PREEVENT);
        }
        if (post) {
            record->m_flags.fetch_or(IEF_POSTEVENT);
        }
        PrepareImage(*record);
        m_preAlarmRing.push_back(std::move(record));
    }
    // The ring empties oldest first, with this check's picture last, so the store gets the
    // pictures in capture order.
    if (alarm) {
        while (!m_preAlarmRing.empty()) {
            auto oldest = std::move(m_preAlarmRing.front());
            m_preAlarmRing.pop_front();
            QueueImage(std::move(oldest));
        }
    }
}

// When no record can be made, the alarm actions do not run and the pre-trigger ring is left
// untouched. Otherwise the ring's older pictures are queued before the trigger's own.
void CActionHandler::OnTriggerEvent(BOOL active) {
    auto record = NewImageEntry(EVT_TRIGGER, 0);
    if (!record) {
        return;
    }
    RunAlarmActions();
    while (!m_preTriggerRing.empty()) {
        auto oldest = std::move(m_preTriggerRing.front());
        m_preTriggerRing.pop_front();
        QueueImage(std::move(oldest));
    }
    // While the trigger is active the picture is the trigger's; after its release it is a
    // post-event picture.
    if (!active) {
        record->m_flags.fetch_or(IEF_POSTEVENT);
    }
    PrepareImage(*record);
    QueueImage(std::move(record));
}

void CActionHandler::UpdateTriggerPreBuffer() {
    const int length = m_pCamera->Records().Read([](const CCameraRecordSet& records) {
        return records.m_switchSettings.m_preTriggerPictures;
    });
    // Trimming first lets a shortened setting take effect at once; with 0 the ring empties and no
    // picture is taken.
    TrimRing(m_preTriggerRing, length);
    if (length == 0) {
        return;
    }
    if (auto record = NewImageEntry(EVT_TRIGGER, 0)) {
        record->m_flags.fetch_or(IEF_PREEVENT);
        PrepareImage(*record);
        m_preTriggerRing.push_back(std::move(record));
    }
}

// Ownership is taken at once, so the record is freed even on paths that return early; null is
// ignored.
void CActionHandler::ProcessImage(CImageEntry* record) {
    std::unique_ptr<CImageEntry> owned(record);
    if (!owned) {
        return;
    }
    PrepareImage(*owned);
    QueueImage(std::move(owned));
}

// Buffer type 0 stamps the picture and saves it in the configured type now. Type 1 stamps now and
// leaves the save to the worker. Any other type keeps the raw frame in memory, or writes it as
// BMP, and leaves both stamping and saving to the worker.
void CActionHandler::PrepareImage(CImageEntry& record) const {
    const auto [bufferType, imageType] =
        m_pCamera->Records().Read([](const CCameraRecordSet& records) {
            return std::pair(records.m_captureSettings.m_bufferType,
                             records.m_eventSettings.m_imageType);
        });
    switch (bufferType) {
    case kBufferTypeAtOnce:
        record.ApplyOverlay();
        record.Save(imageType);
        break;
    case kBufferTypeOverlaid:
        record.ApplyOverlay();
        // With nothing to stamp the record still borrows the capture window's frame, which the
        // next frame overwrites: it gets a copy of its own.
        if (record.m_format == FMT_NEW && record.GetImage()) {
            record.SetImage(std::make_unique<CImage>(*record.GetImage()));
        }
        record.m_flags.fetch_or(IEF_SAVEPENDING);
        break;
    default:
        // A refused raw frame is written as BMP at once instead of staying in memory.
        if (!KeepRawPicture(record)) {
            record.Save(FMT_BMP);
        }
        record.m_flags.fetch_or(IEF_OVERLAYPENDING | IEF_SAVEPENDING);
        break;
    }
}

BOOL CActionHandler::KeepRawPicture(CImageEntry& record) const {
    // With 8 raw frames already waiting, the ninth is refused and goes to BMP.
    if (!record.GetImage() || m_rawPicturesKept->load() >= kRawPicturesKept) {
        return FALSE;
    }
    if (record.m_format == FMT_NEW) {
        // The capture window's frame is overwritten by the next one.
        record.SetImage(std::make_unique<CImage>(*record.GetImage()));
    }
    // After the copy, only a record whose format reads FMT_MEMORY is counted and kept in memory;
    // any other is written as BMP.
    if (record.m_format != FMT_MEMORY) {
        return FALSE;
    }
    record.CountAsKeptRaw(m_rawPicturesKept);
    return TRUE;
}

// Every queued record is counted for its event type and marked for the worker's actions. Trigger
// and motion pictures follow the motion static-name setting and go to mail, inactivity pictures go
// to mail only, and timer pictures get only the static copy.
void CActionHandler::QueueImage(std::unique_ptr<CImageEntry> record) {
    const auto [staticNameForMotion, staticNameForTimer, uploadOn] =
        m_pCamera->Records().Read([](const CCameraRecordSet& records) {
            const CEventSettings& events = records.m_eventSettings;
            return std::tuple(events.m_staticNameForMotion, events.m_staticNameForTimer,
                              records.m_uploadSettings.m_uploadOn);
        });
    m_pStore->CountImage(record->m_eventType, TRUE);
    record->m_flags.fetch_or(IEF_ACTIONSPENDING);
    switch (record->m_eventType) {
    case EVT_TRIGGER:
    case EVT_MOTION:
        if (staticNameForMotion) {
            record->m_flags.fetch_or(IEF_COPYSTATIC);
        }
        QueueForMail(record.get());
        break;
    case EVT_INACTIVITY:
        QueueForMail(record.get());
        break;
    case EVT_TIMER:
        if (staticNameForTimer) {
            record->m_flags.fetch_or(IEF_COPYSTATIC);
        }
        break;
    default:
        break;
    }
    // With upload on, the record waits for a page and the camera's upload is marked due.
    if (uploadOn) {
        record->m_awaitingPage.store(true);
        SetUploadDue();
    }
    // The pointer is taken before the move, since the unique_ptr is empty afterwards and the views
    // need the record the store now owns.
    CImageEntry* added = record.get();
    m_pStore->AppendImage(std::move(record));
    m_pStore->NotifyViews(nullptr, HINT_IMAGEADDED, added);
}

// The event settings are copied once; each action runs only when it is set and, for a service,
// when that service is installed.
void CActionHandler::RunAlarmActions() {
    const CEventSettings events = m_pCamera->Records().Events();
    const Services services = GetServices();
    if (events.m_playSound && services.playSound) {
        services.playSound(events.m_soundFile);
    }
    if (events.m_minimizeForeground) {
        MinimizeForegroundWindow();
    }
    if (events.m_bringToForeground && services.bringToForeground) {
        services.bringToForeground(*m_pCamera);
    }
}

void CActionHandler::SetTrayIconState(int state) const {
    if (auto setState = GetServices().setTrayIconState) {
        setState(state);
    }
}

// Keeping 3 of 5 records deletes the two oldest; a keep of 0 or less empties the ring, and the
// empty check ends the loop.
void CActionHandler::TrimRing(Ring& ring, int keep) {
    while (static_cast<int>(ring.size()) > keep && !ring.empty()) {
        auto oldest = std::move(ring.front());
        ring.pop_front();
        DeleteRecord(std::move(oldest));
    }
}

// The record itself is freed as the parameter goes out of scope; only a record with a file touches
// the disk.
void CActionHandler::DeleteRecord(std::unique_ptr<CImageEntry> record) {
    if (HasFile(*record)) {
        std::remove(record->GetFullPath().c_str());
    }
}

void CActionHandler::ClearImageLists() {
    TrimRing(m_preAlarmRing, 0);
    TrimRing(m_preTriggerRing, 0);
}

// A burst's pictures queued after the folders went would hand the image worker records of freed
// folders; the burst goes on with the pictures it takes from now on. A settings page's test
// recording has no record and goes on.
void CActionHandler::ReleaseRecords() {
    // The mail thread is waited for first, since it may still read the queued records.
    JoinMailThread();
    if (m_recordingRecord) {
        EndRecording();
    }
    ClearImageLists();
}

// Keeps its own counters beside the picture counting: m_recordingHold and m_recordingCount play
// the parts of m_holdOff and m_alarmCount for the recording.
void CActionHandler::UpdateAviRecording(DWORD level) {
    const auto [motionThreshold, alarmLimit, recordingAfterMotion] =
        m_pCamera->Records().Read([](const CCameraRecordSet& records) {
            const CCaptureSettings& capture = records.m_captureSettings;
            return std::tuple(capture.m_motionThreshold, capture.m_alarmLimit,
                              capture.m_recordingAfterMotion);
        });
    const std::uint64_t now = qm::TickCount();
    if (level > motionThreshold) {
        if (!m_recorder) {
            // A recording opens at the first check above the threshold.
            if (auto frame = NewImageEntry(EVT_TEMPORARY, 0)) {
                // The recording takes the size of the stamped picture, title band included.
                frame->ApplyOverlay();
                StartAviRecording(*frame);
            }
        }
        m_recordingHold = kHoldOffChecks;
        // The alarm is reached once per recording; with an alarm limit of 2, that is the burst's
        // third motion check.
        if (++m_recordingCount > alarmLimit && !m_alarmReached) {
            m_alarmReached = TRUE;
            // A recording that reached the alarm is kept: without a sound object it is told
            // now, while it still runs; one whose sound object stays silent when it ends.
            if (!m_soundObject && m_recordingRecord) {
                TellWhenSoundIsMissing(*m_recordingRecord);
            }
        }
        m_lastMotionTick = now;
    } else if (m_recordingHold > 0) {
        --m_recordingHold;
    }
    // Only after 10 quiet checks: a burst short of the alarm is discarded at once. One that
    // reached it stays open until more than recordingAfterMotion ticks have passed since the last
    // motion, and this is checked again on each later quiet check. The count restarts at each such
    // check.
    if (m_recordingHold == 0 && m_recorder) {
        if (!m_alarmReached) {
            StopAviRecording(FALSE);
        } else if (now - m_lastMotionTick > recordingAfterMotion) {
            StopAviRecording(TRUE);
        }
        m_recordingCount = 0;
    }
}

void CActionHandler::StartAviRecording(const CImageEntry& frame) {
    CCaptureControl* capture = m_pCapture;
    const CImage* image = frame.GetImage();
    // An open recording, a missing capture window or a missing image leaves everything as it is.
    if (m_recorder || !capture || !image) {
        return;
    }
    // The alarm flag belongs to the new recording; when InitNew fails no writer is made, and the
    // next motion check tries again.
    m_alarmReached = FALSE;
    auto record = std::make_unique<CImageEntry>();
    if (!record->InitNew(m_pStore, nullptr, qm::CurrentTime(), EVT_AVI, 0)) {
        return;
    }
    record->m_format = FMT_AVI;
    // The frame size comes from the stamped frame and the frame interval from the capture window.
    m_recorder = std::make_unique<CAviWriter>(record->GetFullPath(), nullptr,
                                              static_cast<UINT>(capture->GetFrameInterval()),
                                              image->GetWidth(), image->GetHeight(), FALSE);
    m_recordingRecord = std::move(record);
    m_recordingHasSound = false;
    m_noSoundTold = false;
    m_recordingCount = 0;
    m_recordingStart = qm::TickCount();
}

void CActionHandler::AddAviFrame() {
    if (!m_recorder) {
        return;
    }
    auto frame = NewImageEntry(EVT_TEMPORARY, 0);
    if (!frame) {
        return;
    }
    frame->ApplyOverlay();
    const CImage* image = frame->GetImage();
    if (!image) {
        return;
    }
    // Frame times are ticks since StartAviRecording, cast to DWORD.
    const auto time = static_cast<DWORD>(qm::TickCount() - m_recordingStart);
    if (!m_recorder->AddImage(image, time)) {
        // A writer still OK refused a frame of another size: what is recorded so far is a good
        // recording and is kept; the next motion starts one of the new size.
        StopAviRecording(m_recorder->IsOK());
    }
}

void CActionHandler::StopAviRecording(BOOL keep) {
    if (!m_recorder) {
        return;
    }
    // The writer goes first; with no record, as for a writer given through SetRecorder, nothing
    // else is done.
    m_recorder.reset();
    std::unique_ptr<CImageEntry> record = std::move(m_recordingRecord);
    if (!record) {
        return;
    }
    // A kept recording may get its missing-sound notice before it joins the store.
    if (keep) {
        TellWhenSoundIsMissing(*record);
        CImageEntry* added = record.get();
        m_pStore->AppendImage(std::move(record));
        m_pStore->NotifyViews(nullptr, HINT_IMAGEADDED, added);
    } else {
        std::remove(record->GetFullPath().c_str());
    }
}

void CActionHandler::SetRecorder(std::unique_ptr<CAviWriter> recorder) {
    m_recorder = std::move(recorder);
}

// A buffer is used only with an open sound object, a bound library and an open writer; otherwise
// it is dropped.
void CActionHandler::OnAudioData(const BYTE* buffer, DWORD length) {
    CKestraLibrary* sound = GetServices().soundLibrary;
    if (!m_soundObject || !sound || !m_recorder) {
        return;
    }
    WAVEFORMATEX format{};
    // Without the format the buffer is dropped, and the recording's sound flag stays as it was.
    if (sound->KESTRA_GetFormat(m_soundObject, &format)) {
        m_recorder->AddAudio(&format, buffer, length);
        m_recordingHasSound = true;
    }
}

// A recording kept without the sound its camera asks for is told, each one once; the notices of
// one camera are counted as repeats of one.
void CActionHandler::TellWhenSoundIsMissing(const CImageEntry& record) {
    // Called when the alarm is reached and again when a kept recording ends; m_noSoundTold,
    // cleared as each recording starts, holds back the second notice.
    const CCaptureSettings settings = m_pCamera->Records().Capture();
    if (m_recordingHasSound || m_noSoundTold || !settings.m_recordSound) {
        return;
    }
    m_noSoundTold = true;
    qm::ShowNotice("recording without sound", m_pCamera->GetTitle(),
                   qm::FormatString(IDS_RECORDING_WITHOUT_SOUND, record.GetFullPath().c_str(),
                                    m_noSoundReason.c_str()));
}
