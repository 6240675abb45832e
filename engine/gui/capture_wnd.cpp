/*
 * Runs one camera's live window: it picks or shares an image source, asks it for frames on a frame
 * timer, and hands each frame that arrives (through OnNewFrame, or an immediate answer in OnTimer)
 * to ProcessFrame, which runs either a settings page's live check or the motion, inactivity,
 * timer-picture and trigger checks. Start floors the check periods, resets their due times and
 * starts the timer; Stop and Halt end the checks, and Stop may also release the source. Ticks that
 * get no frame lead to the lost-device watch, which reopens the source on its schedule or waits,
 * and DeviceBack resumes monitoring if it ran before. Changes to the camera's own capture record
 * are made under LockConfig.
 */
#include "engine/gui/capture_wnd.h"

#include "engine/action_handler.h"
#include "engine/camera_records.h"
#include "engine/camera_settings_fields.h"
#include "engine/capture_camera.h"
#include "engine/download_logins.h"
#include "engine/frame_interval.h"
#include "engine/game_port.h"
#include "engine/image_entry.h"
#include "imaging/direct_show_source.h"
#include "imaging/gui/screen_source.h"
#include "imaging/image.h"
#include "imaging/url_source.h"
#include "imaging/vfw_source.h"
#include "platform/kestra/kestra.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <wx/utils.h>

namespace {

// A silent source is reopened after its frame interval × "Reconnect if frames lost" plus this.
constexpr std::int64_t kReconnectGraceMs = 10000;
// Trigger polls above this value mean the trigger is held.
constexpr int kTriggerHeldAbove = 60;
// Turns the inactivity time, kept in seconds, into tick-count units; 30 s gives 30000.
constexpr std::uint64_t kMsPerSecond = 1000;

// One multiview window shared by all capture windows; OnNewFrame checks it with IsWindow before
// sending, so a stale handle is skipped.
HWND g_multiviewWnd = nullptr;
// Counts frames over all windows: a camera closed and another opened in its place never repeats
// a number, so nothing made from the old camera's frames passes for the new one's.
std::uint64_t g_lastFrameNumber = 0;

} // namespace

// Frames and files from the source arrive as user messages; UM_NEWFRAME drives monitoring through
// OnNewFrame.
wxBEGIN_EVENT_TABLE(CCaptureWnd, wxWindow)
    EVT_PAINT(CCaptureWnd::OnPaint)
    EVT_SIZE(CCaptureWnd::OnSize)
    EVT_SYS_COLOUR_CHANGED(CCaptureWnd::OnThemeChanged)
    EVT_USER_MESSAGE(UM_NEWFRAME, CCaptureWnd::OnNewFrame)
    EVT_USER_MESSAGE(UM_FILEREADY, CCaptureWnd::OnFileReady)
    EVT_USER_MESSAGE(UM_AVIFRAME, CCaptureWnd::OnAviFrame)
    EVT_USER_MESSAGE(UM_AUDIODATA, CCaptureWnd::OnAudioMessage)
wxEND_EVENT_TABLE()

CCaptureWnd::CCaptureWnd(wxWindow* parent, wxWindowID id) : wxWindow(parent, id) {
    // The plain source (type 0) is made at once, so the forwarding methods, which use m_pSource
    // without a check, have a source before SetSource runs.
    m_pSource = MakeSource(0);
    DWORD useDotZeroName = 0;
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword("UseDotZeroName", useDotZeroName);
    // Any non-zero stored value turns the flag on.
    m_useDotZeroName = useDotZeroName ? TRUE : FALSE;
}

CCaptureWnd::~CCaptureWnd() {
    m_messages.Release();
    // The frame timer is stopped before the source is detached, because its tick calls OnTimer,
    // which uses m_pSource without a check.
    m_frameTimer.Stop();
    DetachSource();
    // The back pointers are cleared only while they still name this window; another window may
    // have been bound to the record or camera since.
    if (m_pSettings && m_pSettings->m_pCaptureWnd == this) {
        auto lock = LockConfig();
        m_pSettings->m_pCaptureWnd = nullptr;
    }
    if (CCaptureCamera* camera = GetCamera(); camera && camera->GetCaptureControl() == this) {
        camera->SetCaptureControl(nullptr);
    }
}

void CCaptureWnd::SetMultiviewWindow(HWND window) {
    g_multiviewWnd = window;
}

HWND CCaptureWnd::GetMultiviewWindow() {
    return g_multiviewWnd;
}

const CImageSourceSettings* CCaptureWnd::GetSourceSettings() const {
    return m_pSettings;
}

std::vector<qm::HttpCredentials> CCaptureWnd::GetDownloadLogins() const {
    // Without a camera the base class's logins are used; with one, the record's user and password
    // are combined with the camera file's lines.
    const CCaptureCamera* camera = GetCamera();
    if (!camera) {
        return CImageSourceClient::GetDownloadLogins();
    }
    return ReadDownloadLogins(m_pSettings->m_downloadUser, m_pSettings->m_downloadPassword,
                              camera->GetCameraFileLines());
}

CCaptureCamera* CCaptureWnd::GetCamera() const {
    return m_pSettings ? m_pSettings->m_pDoc : nullptr;
}

void CCaptureWnd::SetConfig(CCaptureCamera& camera) {
    // The camera's own record is written under its lock, as every change of it is, before the
    // window binds to it.
    CCameraRecords& records = camera.Records();
    {
        auto lock = records.LockCaptureRecord();
        records.CaptureRecord().m_pDoc = &camera;
    }
    SetConfig(&records.CaptureRecord());
}

void CCaptureWnd::SetConfig(CCaptureSettings* settings) {
    // m_pSettings is set first because LockConfig decides from the bound record whether a lock is
    // needed.
    m_pSettings = settings;
    if (settings) {
        auto lock = LockConfig();
        settings->m_pCaptureWnd = this;
    }
    if (CCaptureCamera* camera = GetCamera()) {
        camera->SetCaptureControl(this);
    }
}

bool CCaptureWnd::IsBoundToCamera() const {
    CCaptureCamera* camera = GetCamera();
    // True only for the camera's own capture record; a settings sheet's copy, though its m_pDoc
    // names the camera, gives false.
    return camera && m_pSettings == &camera->Records().CaptureRecord();
}

std::unique_lock<std::mutex> CCaptureWnd::LockConfig() const {
    // A copy gets an empty lock that owns no mutex, so callers can hold the result the same way in
    // both cases.
    return IsBoundToCamera() ? GetCamera()->Records().LockCaptureRecord()
                             : std::unique_lock<std::mutex>();
}

void CCaptureWnd::ChangeSourceSettings(const std::function<void(CImageSourceSettings&)>& change) {
    // Without bound settings the change is dropped.
    if (!m_pSettings) {
        return;
    }
    auto lock = LockConfig();
    change(*m_pSettings);
}

// The dialog works on the device: the stop around it keeps the source, whatever "Disconnect If
// Stopped" says.
void CCaptureWnd::StopForSourceDialog() {
    Halt(FALSE);
}

BOOL CCaptureWnd::StartAfterSourceDialog() {
    return Start();
}

int CCaptureWnd::GetFrameInterval() const {
    // Without a source the longest interval is taken as 1000 ms. Without settings a default record
    // is used; without a camera only the capture record's periods count; otherwise the event and
    // switch periods are read under the records' lock.
    const int maxInterval = m_pSource ? m_pSource->GetMaxInterval() : 1000;
    if (!m_pSettings) {
        return FrameInterval(maxInterval, CCaptureSettings(), nullptr, nullptr);
    }
    const CCaptureCamera* camera = GetCamera();
    if (!camera) {
        return FrameInterval(maxInterval, *m_pSettings, nullptr, nullptr);
    }
    return camera->Records().Read([&](const CCameraRecordSet& records) {
        return FrameInterval(maxInterval, *m_pSettings, &records.m_eventSettings,
                             &records.m_switchSettings);
    });
}

void CCaptureWnd::Invalidate(BOOL erase) {
    Refresh(erase != FALSE);
}

std::string CCaptureWnd::GetSourceError() const {
    return m_pSource ? m_pSource->GetErrorText() : std::string();
}

void CCaptureWnd::Refresh(bool eraseBackground, const wxRect* rect) {
    // The kept scaled picture is forgotten so the next paint scales the frame again.
    m_shownPicture.Forget();
    wxWindow::Refresh(eraseBackground, rect);
    const bool statusShown = GetPaintedImage() == nullptr;
    // The status viewer is repainted while the status text shows and once more on the first
    // repaint where a picture replaces it: text shown, then a picture gives statusShown false with
    // m_statusAsked true, one refresh; the next call has both false and none.
    if (wxWindow* viewer = m_statusViewer.get(); viewer && (statusShown || m_statusAsked)) {
        viewer->Refresh(false);
    }
    m_statusAsked = statusShown;
}

void CCaptureWnd::SendParentCommand(UINT id) {
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent command(wxEVT_MENU, static_cast<int>(id));
        command.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(command);
    }
}

void CCaptureWnd::InvalidateParent(BOOL erase) {
    if (wxWindow* parent = GetParent()) {
        parent->Refresh(erase != FALSE);
    }
}

BOOL CCaptureWnd::ShowSettingsDialog(int id) {
    // These forwarders call m_pSource directly and depend on the window holding a source, which
    // the constructor's plain source provides.
    return m_pSource->ShowSettingsDialog(id);
}

void CCaptureWnd::GetSettingsDialogs(std::vector<std::string>& names, std::vector<int>& ids) {
    m_pSource->GetSettingsDialogs(names, ids);
}

BOOL CCaptureWnd::SetInput(int index) {
    return m_pSource->SetInput(index);
}

void CCaptureWnd::GetInputs(std::vector<std::string>& names, std::vector<int>& ids) {
    m_pSource->GetInputs(names, ids);
}

BOOL CCaptureWnd::GetDriverList(std::vector<std::string>& names) {
    // The list is cleared first and then holds only the VfW devices, whatever type the current
    // source is.
    names.clear();
    return CVfwSource::EnumDevices(names);
}

BOOL CCaptureWnd::CanPreview() {
    return m_pSource->CanPreview();
}

BOOL CCaptureWnd::IsPreviewing() {
    return m_pSource->IsPreviewing();
}

BOOL CCaptureWnd::SetPreview(BOOL on) {
    return m_pSource->SetPreview(on);
}

std::string CCaptureWnd::GetSourceInfo() {
    return m_pSource->GetSourceInfo();
}

int CCaptureWnd::GetImageBitCount() {
    return m_currentFrame ? m_currentFrame->GetDepth() : 0;
}

int CCaptureWnd::GetImageWidth() {
    return m_currentFrame ? m_currentFrame->GetWidth() : 0;
}

int CCaptureWnd::GetImageHeight() {
    return m_currentFrame ? m_currentFrame->GetHeight() : 0;
}

DWORD CCaptureWnd::GetFrameDuration() {
    // Only a DirectShow source has a frame duration; for any other source the cast gives null and
    // 0 is returned.
    const auto* device = dynamic_cast<const CDirectShowSource*>(m_pSource);
    return device ? static_cast<DWORD>(device->GetFrameDuration()) : 0;
}

LRESULT CCaptureWnd::OnFileReady(WPARAM, LPARAM) {
    // The sign of life is read before the source handles the file, so a changed value shows that
    // this file reached the source.
    const std::uint64_t lastSign = m_pSource->GetLastSignOfLife();
    m_pSource->OnFileReady();
    // A camera that answers with the picture it had is back as much as one with a new picture.
    if (m_awaitingDevice && m_pSource->GetLastSignOfLife() != lastSign) {
        DeviceBack();
    }
    // Only a URL source gets a repaint from a ready file.
    if (m_pSource->GetType() == kUrlSourceType) {
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CCaptureWnd::OnAviFrame(WPARAM, LPARAM) {
    if (CCaptureCamera* camera = GetCamera()) {
        camera->ActionHandler().AddAviFrame();
    }
    return 0;
}

LRESULT CCaptureWnd::OnAudioMessage(WPARAM wParam, LPARAM lParam) {
    if (CCaptureCamera* camera = GetCamera()) {
        // wParam carries the audio buffer's address and lParam its length.
        camera->ActionHandler().OnAudioData(reinterpret_cast<const BYTE*>(wParam),
                                            static_cast<DWORD>(lParam));
    }
    return 0;
}

void CCaptureWnd::OnSize(wxSizeEvent& event) {
    // Skip lets the default size handling run as well; the source hears the new client size.
    event.Skip();
    m_pSource->OnSize(0, event.GetSize().GetWidth(), event.GetSize().GetHeight());
}

int CCaptureWnd::SetDisplayMode(int mode) {
    // The motion display image is deleted so the new mode starts from a fresh one.
    m_motion.DeleteDisplayImage();
    const int previous = m_displayMode;
    m_displayMode = mode;
    return previous;
}

BOOL CCaptureWnd::SetLearnMask(BOOL on) {
    m_motion.SetLearnMask(on);
    return TRUE;
}

CImageSource* CCaptureWnd::MakeSource(int type) {
    if (type == kVfwSourceType) {
        return new CVfwSource(this);
    }
    if (type == kDeviceSourceType) {
        return new CDirectShowSource(this);
    }
    if (type == kScreenSourceType) {
        return new CScreenSource(this);
    }
    if (type == kUrlSourceType) {
        return new CUrlSource(this);
    }
    // Any type not listed above, 0 included, gets the plain source; the window owns the new object
    // until DetachSource.
    return new CImageSource(this);
}

void CCaptureWnd::DetachSource() {
    if (!m_pSource) {
        return;
    }
    // A source that other windows still use is only left; the last client deletes it. m_pSource is
    // null afterwards, so every caller puts a new source in place.
    if (m_pSource->HasOtherClients()) {
        m_pSource->RemoveClient(this);
    } else {
        delete m_pSource;
    }
    m_pSource = nullptr;
}

void CCaptureWnd::StartFrameTimer() {
    m_frameTimer.Start(GetFrameInterval());
}

BOOL CCaptureWnd::SetSource(const std::string& deviceName, int type) {
    if (deviceName.empty() || !m_pSettings) {
        return FALSE;
    }
    // The timer stops and the motion sample is dropped, so no tick reaches the old source during
    // the switch and no sample of its frames carries over.
    m_frameTimer.Stop();
    m_motion.ForgetSample();
    wxBusyCursor wait;
    // A new source is made when there is none, its type differs, or it is shared; a shared source
    // stays with the others rather than being reopened for this device.
    if (!m_pSource || type != m_pSource->GetType() || m_pSource->HasOtherClients()) {
        DetachSource();
        m_pSource = MakeSource(type);
    }
    m_repaintOnFrame = TRUE;
    {
        auto lock = LockConfig();
        m_pSettings->m_deviceName = deviceName;
        // The sources still to come stand in as the plain source, whose own type would lose
        // the camera's choice; a source of a known type reports that type.
        m_pSettings->m_sourceType =
            type >= 1 && type <= kScreenSourceType ? type : m_pSource->GetType();
        m_openDeviceName = deviceName;
        m_openSourceType = m_pSettings->m_sourceType;
    }
    m_sourceOpen = m_pSource->Open();
    // Only a device source that failed to open looks for another camera holding the same device.
    if (!m_sourceOpen && type == kDeviceSourceType) {
        ShareOpenDevice(deviceName, type);
    }
    // The timer starts even when the open failed, so OnTimer can notice the lost device and retry.
    StartFrameTimer();
    // Silence is measured from this open, not from the last frame of the previous source.
    m_lastFrame = qm::TickCount();
    if (m_awaitingDevice) {
        // Opened while the device was away: a try of its own, so the next waits the pause.
        m_pSource->GetReopenSchedule().Attempted(m_lastFrame, m_sourceOpen != FALSE);
    }
    Invalidate(TRUE);
    return m_sourceOpen;
}

void CCaptureWnd::ShareOpenDevice(const std::string& deviceName, int type) {
    const CCameraContext* own = GetCamera();
    // The first other camera whose record names the same device and type, and whose window has a
    // source, is joined; without a match the window keeps the source it made.
    for (const CCameraContext* camera : GetOpenCameras()) {
        if (camera == own) {
            continue;
        }
        const CCaptureWnd* other = camera->Records().Read([&](const CCameraRecordSet& records) {
            const CCaptureSettings& capture = records.m_captureSettings;
            return capture.m_deviceName == deviceName && capture.m_sourceType == type
                       ? capture.m_pCaptureWnd
                       : nullptr;
        });
        if (!other || other == this || !other->m_pSource) {
            continue;
        }
        DetachSource();
        m_pSource = other->m_pSource;
        m_sourceOpen = m_pSource->AddClient(this);
        return;
    }
}

void CCaptureWnd::ReleaseSource() {
    m_frameTimer.Stop();
    m_awaitingDevice = false;
    m_resumeAfterReopen = FALSE;
    // A source this window had alone is kept, so a later SetSource of the same type reuses it.
    if (m_pSource->HasOtherClients()) {
        // The device stays with the cameras still using it; keeping a pointer to it would let
        // this window reopen, or outlive, a source that is no longer its own.
        m_pSource->RemoveClient(this);
        m_pSource = MakeSource(0);
    } else {
        m_pSource->RemoveClient(this);
    }
    m_sourceOpen = FALSE;
    m_openDeviceName.clear();
    m_openSourceType = 0;
}

BOOL CCaptureWnd::Start() {
    if (!m_pSettings) {
        return FALSE;
    }
    CCaptureCamera* camera = GetCamera();
    // The motion detector starts over and the check periods are raised to their floors before they
    // set the timer and the due times.
    m_motion.Reset();
    {
        auto lock = LockConfig();
        qm::kCaptureMotionCheckPeriod.ApplyFloor(*m_pSettings);
    }
    int timerPeriod = 0;
    int triggerPollPeriod = 0;
    if (camera) {
        camera->Records().Edit([&](CCameraRecordSet& records) {
            qm::kEventTimerPeriod.ApplyFloor(records.m_eventSettings);
            qm::kSwitchTriggerPollPeriod.ApplyFloor(records.m_switchSettings);
            timerPeriod = records.m_eventSettings.m_timerPeriod;
            triggerPollPeriod = records.m_switchSettings.m_triggerPollPeriod;
        });
    }
    const std::uint64_t now = qm::TickCount();
    m_motionLevel = 0;
    // Every due time is now, so the first frame runs each check that is on.
    m_nextTriggerPoll = m_nextTimerPicture = m_nextCheck = m_lastFrame = now;
    // An inactivity time of 30 s gives a deadline of now + 30000.
    m_inactivityDeadline = now + m_pSettings->m_inactivityTime * kMsPerSecond;
    m_triggerHold = 0;
    if (camera) {
        camera->ActionHandler().ClearPostAlarmPictures();
    }

    // The source is opened only when it is not open yet.
    if (!m_sourceOpen && !SetSource(m_pSettings->m_deviceName, m_pSettings->m_sourceType)) {
        // Started while the device is away: monitoring begins when it is back.
        m_resumeAfterReopen = m_awaitingDevice ? TRUE : FALSE;
        return FALSE;
    }
    if (!m_pSource->Resume()) {
        return FALSE;
    }
    SetDisplayMode(m_pSettings->m_viewMode);
    const int interval = GetFrameInterval();
    m_frameTimer.Start(interval);
    // The shortest period sets the timer, so a check with that period gets due time 0 and runs on
    // every frame; a due time would skip a frame that came a little before it.
    if (interval == m_pSettings->m_motionCheckPeriod) {
        m_nextCheck = 0;
    }
    if (camera && interval == timerPeriod) {
        m_nextTimerPicture = 0;
    }
    if (camera && interval == triggerPollPeriod) {
        m_nextTriggerPoll = 0;
    }
    m_running = TRUE;
    // Started with the device there: should it be gone after all, the watchdog finds out.
    m_awaitingDevice = false;
    m_resumeAfterReopen = FALSE;
    if (camera) {
        camera->ActionHandler().SetRunning(TRUE);
    }
    return TRUE;
}

void CCaptureWnd::Stop(BOOL full) {
    // A stop asked for while the device is away holds when it comes back.
    m_resumeAfterReopen = FALSE;
    Halt(full);
    // Only with "Disconnect If Stopped" is the source given up.
    if (m_pSettings && m_pSettings->m_disconnectIfStopped) {
        ReleaseSource();
    }
}

void CCaptureWnd::Halt(BOOL full) {
    // StopChecks runs first; only a full halt stops the timer, so the live picture goes on
    // otherwise. Clearing m_waiting makes the next unanswered tick only set it again.
    StopChecks();
    if (full) {
        m_frameTimer.Stop();
    }
    m_waiting = FALSE;
    m_pSource->Stop(full);
    Invalidate(TRUE);
}

void CCaptureWnd::StopChecks() {
    m_running = FALSE;
    if (CCaptureCamera* camera = GetCamera()) {
        camera->ActionHandler().SetRunning(FALSE);
    }
    m_repaintOnFrame = TRUE;
    SetDisplayMode(kDisplayImage);
}

bool CCaptureWnd::IsReopenedWhenSilent() const {
    return m_pSource->GetType() != kUrlSourceType;
}

void CCaptureWnd::OnTimer(int timerId) {
    if (timerId != kFrameTimerId) {
        return;
    }
    // A frame number is taken from the shared counter for every answered request, whether or not
    // checks run.
    if (m_pSource->RequestFrame(this)) {
        m_frameNumber = ++g_lastFrameNumber;
        // The source answered at once and has repainted the window already.
        if (m_running) {
            ProcessFrame(qm::TickCount());
        }
        return;
    }
    // The first unanswered tick only sets m_waiting; from the second one on, the window checks for
    // a lost device.
    if (m_waiting) {
        if (m_resumeRequest) {
            m_pSource->Resume();
            m_resumeRequest = FALSE;
        }
        const std::uint64_t now = qm::TickCount();
        // A lost device is reopened when the source may be reopened and its schedule is due;
        // otherwise (a URL source, or a try not yet due) the window waits.
        if (IsDeviceLost(now)) {
            if (IsReopenedWhenSilent() && m_pSource->GetReopenSchedule().IsDue(now)) {
                ReopenSource(now);
                return;
            }
            AwaitDevice();
        }
    }
    m_waiting = TRUE;
}

bool CCaptureWnd::IsDeviceLost(std::uint64_t now) {
    // A stopped window that released its source on purpose and is not waiting to resume has
    // nothing lost.
    const bool leftReleased =
        !m_running && !m_resumeAfterReopen && m_pSettings && m_pSettings->m_disconnectIfStopped;
    if (leftReleased || m_pSource->IsDialogShown()) {
        return false;
    }
    if (m_awaitingDevice || m_pSource->HasStreamEnded()) {
        return true;
    }
    if (!IsReopenedWhenSilent()) {
        return false;
    }
    if (m_pSource->GetReopenSchedule().IsDeviceAway()) {
        return true;
    }
    // A camera passed over while its shared device serves the others (a refused input) has no
    // reason to reopen the device for all of them.
    const std::uint64_t lastSign = std::max(m_lastFrame, m_pSource->GetLastSignOfLife());
    // The unsigned difference wraps when the sign of life is newer than now: now 1000 and lastSign
    // 1005 give -5 as signed, and llabs makes it 5.
    const std::int64_t silence = std::llabs(static_cast<std::int64_t>(now - lastSign));
    // With an interval of 200 ms and "Reconnect if frames lost" 5 the limit is 200 × 5 + 10000 =
    // 11000 ms; 12000 ms of silence means lost.
    const std::int64_t limit = static_cast<std::int64_t>(GetFrameInterval()) *
                                   (m_pSettings ? m_pSettings->m_reconnectAfter : 0) +
                               kReconnectGraceMs;
    return silence > limit;
}

void CCaptureWnd::ReopenSource(std::uint64_t now) {
    // Whether to resume is taken before Halt clears m_running; Halt(TRUE) also stops the timer,
    // which Start or the restart below brings back.
    const BOOL resume = m_running || m_resumeAfterReopen;
    Halt(TRUE);
    m_pSource->Close();
    m_sourceOpen = m_pSource->Open();
    // The schedule learns of this try and its outcome, which set when the next try is due.
    m_pSource->GetReopenSchedule().Attempted(now, m_sourceOpen != FALSE);
    m_lastFrame = now;
    // A device whose stream has ended again by the time it opened is not back.
    const bool back = m_sourceOpen && !m_pSource->HasStreamEnded() && (!resume || Start());
    m_awaitingDevice = !back;
    m_resumeAfterReopen = back ? FALSE : resume;
    if (!m_running) {
        // The live picture of a stopped camera, or the next try.
        StartFrameTimer();
    }
}

void CCaptureWnd::AwaitDevice() {
    m_awaitingDevice = true;
    if (m_running) {
        m_resumeAfterReopen = TRUE;
        if (IsReopenedWhenSilent()) {
            Halt(FALSE);
        } else {
            // The fetch under way goes on: its picture is the one that tells the camera is
            // back.
            StopChecks();
        }
    }
    // Why there is no picture, and a device's count-down to its next try.
    Invalidate(FALSE);
}

// Frames came, so the source counts as open; Start runs only if monitoring ran before the device
// went.
void CCaptureWnd::DeviceBack() {
    m_awaitingDevice = false;
    m_sourceOpen = TRUE;
    if (m_resumeAfterReopen) {
        Start();
    }
}

LRESULT CCaptureWnd::OnNewFrame(WPARAM, LPARAM) {
    // Each frame takes the next number of the counter shared by all windows.
    m_frameNumber = ++g_lastFrameNumber;
    if (qm::IsWindow(g_multiviewWnd)) {
        // The multiview window hears which camera has a new image.
        qm::SendMessage(g_multiviewWnd, UM_NEWIMAGE, reinterpret_cast<WPARAM>(GetCamera()));
    }
    const HWND liveWindow = m_pSettings ? m_pSettings->m_liveSettingsWnd : nullptr;
    if (liveWindow && qm::IsWindow(liveWindow)) {
        qm::SendMessage(liveWindow, UM_NEWIMAGE, 0);
    }
    if (m_repaintOnFrame) {
        Invalidate(FALSE);
    }
    // The tick count is monotonic and 64 bits wide: it never wraps, so the schedule never needs
    // rebasing.
    m_lastFrame = qm::TickCount();
    // DeviceBack runs before the checks, so a window it resumes checks this very frame.
    if (m_awaitingDevice) {
        DeviceBack();
    }
    if (m_running) {
        ProcessFrame(m_lastFrame);
    }
    return 0;
}

void CCaptureWnd::ProcessFrame(std::uint64_t now) {
    if (!m_pSettings) {
        return;
    }
    // While a settings page shows live values, its check replaces all monitoring work for this
    // frame.
    if (const HWND liveWindow = m_pSettings->m_liveSettingsWnd) {
        ProcessLiveFrame(now, liveWindow);
        return;
    }
    CCaptureCamera* camera = GetCamera();
    if (!camera) {
        return;
    }
    // Motion and inactivity, the timer picture, the trigger and the recording frame run in this
    // order on every monitored frame.
    CheckMotionAndInactivity(now);
    TakeTimerPicture(now);
    PollTrigger(now);
    camera->ActionHandler().AddAviFrame();
}

// While a settings page shows the live values, motion detection only feeds the page: no alarm,
// picture, trigger or recording.
void CCaptureWnd::ProcessLiveFrame(std::uint64_t now, HWND liveWindow) {
    if (!qm::IsWindow(liveWindow) ||
        !IsLiveCheckDue(now, m_nextCheck, m_pSettings->m_motionCheckPeriod)) {
        return;
    }
    if (DetectMotion()) {
        qm::SendMessage(liveWindow, UM_MOTIONVALUES, m_motionLevel);
    }
    if (wxWindow* notify = m_notifyWnd.get()) {
        notify->Refresh(false);
    }
}

void CCaptureWnd::CheckMotionAndInactivity(std::uint64_t now) {
    const CCaptureSettings& settings = *m_pSettings;
    // One detection serves both motion and inactivity; it runs only when either is on and the
    // check is due.
    if (!(settings.m_motionDetection || settings.m_inactivityOn) ||
        !IsDue(now, m_nextCheck, settings.m_motionCheckPeriod) || !DetectMotion()) {
        return;
    }
    CActionHandler& handler = GetCamera()->ActionHandler();
    if (settings.m_motionDetection) {
        handler.OnMotionFrame(m_motionLevel);
    }
    if (!settings.m_inactivityOn) {
        return;
    }
    const std::uint64_t timeout = settings.m_inactivityTime * kMsPerSecond;
    // With threshold 10, a level of 25 moves the deadline on; a level of 5 after the deadline has
    // passed makes one inactivity picture and starts a new timeout, so stillness gives one event
    // per timeout.
    if (settings.m_inactivityThreshold < m_motionLevel) {
        m_inactivityDeadline = now + timeout;
    } else if (m_inactivityDeadline < now) {
        if (CImageEntry* entry = NewImageEntry(EVT_INACTIVITY, 0)) {
            handler.ProcessImage(entry);
        }
        m_inactivityDeadline = now + timeout;
    }
}

void CCaptureWnd::TakeTimerPicture(std::uint64_t now) {
    CCaptureCamera* camera = GetCamera();
    // ProcessFrame checked the camera; both values are read together under the records' lock.
    const auto [timerPictures, timerPeriod] =
        camera->Records().Read([](const CCameraRecordSet& records) {
            return std::pair(records.m_eventSettings.m_timerPictures,
                             records.m_eventSettings.m_timerPeriod);
        });
    if (!timerPictures || !IsDue(now, m_nextTimerPicture, timerPeriod)) {
        return;
    }
    if (CImageEntry* entry = NewImageEntry(EVT_TIMER, 0)) {
        camera->ActionHandler().ProcessImage(entry);
    }
}

void CCaptureWnd::PollTrigger(std::uint64_t now) {
    CCaptureCamera* camera = GetCamera();
    // A copy of the switch settings is read, so the poll works on one consistent set.
    const CSwitchSettings switches = camera->Records().Switches();
    if (!(switches.m_triggerFlags & kTriggerEnabled) ||
        !IsDue(now, m_nextTriggerPoll, switches.m_triggerPollPeriod)) {
        return;
    }
    CActionHandler& handler = camera->ActionHandler();
    // No input reads -1 and counts as released. With a hold of 3, the three polls after release
    // each lower the count and report FALSE; the fourth updates the pre-buffer.
    if (ReadGameportChannel(switches.m_triggerFlags, switches.m_triggerChannel) >
        kTriggerHeldAbove) {
        m_triggerHold = switches.m_triggerHold;
        handler.OnTriggerEvent(TRUE);
    } else if (m_triggerHold > 0) {
        --m_triggerHold;
        handler.OnTriggerEvent(FALSE);
    } else {
        handler.UpdateTriggerPreBuffer();
    }
}

const CImage* CCaptureWnd::GetCheckMask() const {
    const CCaptureCamera* camera = GetCamera();
    // The mask needs settings that use it and a camera.
    return m_pSettings && m_pSettings->m_useMask && camera ? camera->GetMask() : nullptr;
}

bool CCaptureWnd::IsCheckDue() const {
    if (!m_running || !m_pSettings) {
        return false;
    }
    const CCaptureSettings& settings = *m_pSettings;
    // A due time of 0 is never after now, so every-frame checks read as due.
    return (settings.m_liveSettingsWnd || settings.m_motionDetection || settings.m_inactivityOn) &&
           qm::TickCount() >= m_nextCheck;
}

void CCaptureWnd::TakeFrame(const BITMAPINFOHEADER& format, const BYTE* bits, std::size_t length,
                            int rotation) {
    // A plain frame into the image of the previous one, for a check: copied and sampled in one
    // pass.
    if (rotation == 0 && m_currentFrame && IsCheckDue() &&
        m_motion.CopyAndSample(*m_currentFrame, format, bits, length, GetCheckMask())) {
        return;
    }
    // A frame written without sampling makes any earlier sample stale.
    m_motion.ForgetSample();
    CImageSourceClient::TakeFrame(format, bits, length, rotation);
}

void CCaptureWnd::TakeCapturedFrame(CCapturedFrame& frame, int rotation) {
    // Raw lines into the image of the previous frame, for a check: converted and sampled in one
    // pass.
    if (rotation == 0 && m_currentFrame && IsCheckDue() &&
        m_motion.ConvertAndSample(*m_currentFrame, frame, GetCheckMask())) {
        return;
    }
    m_motion.ForgetSample();
    CImageSourceClient::TakeCapturedFrame(frame, rotation);
}

BOOL CCaptureWnd::DetectMotion() {
    if (!m_currentFrame || !m_pSettings) {
        return FALSE;
    }
    // A level is stored for the checks; a restart request reopens the source and reports no level.
    switch (m_motion.Detect(m_currentFrame.get(), GetCheckMask(), m_displayMode, *m_pSettings)) {
    case MotionOutcome::kLevel:
        m_motionLevel = m_motion.GetLevel();
        return TRUE;
    case MotionOutcome::kRestartSource:
        RestartSource();
        return FALSE;
    case MotionOutcome::kNoLevel:
        break;
    }
    return FALSE;
}

// The pictures froze: reopen the source from scratch. When it does not open, the window stays
// stopped and shows the source's error text.
void CCaptureWnd::RestartSource() {
    // Name and type are copied so the reopen uses what the record held when the pictures froze;
    // Start runs only when SetSource opened the source.
    const std::string deviceName = m_pSettings->m_deviceName;
    const int type = m_pSettings->m_sourceType;
    Stop(TRUE);
    ReleaseSource();
    if (SetSource(deviceName, type)) {
        Start();
    }
}
