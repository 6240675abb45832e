#pragma once

#include "engine/capture_control.h"
#include "engine/gui/frame_ticker.h"
#include "engine/motion_detector.h"
#include "imaging/gui/scaled_picture.h"
#include "imaging/image_source.h"
#include "platform/gui/message_event.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <wx/weakref.h>
#include <wx/window.h>

class CCaptureCamera;
class CImageEntry;
struct CCaptureSettings;

// The live video window of one camera. It owns the camera's image source (or shares a device's
// with other cameras) and the current frame, asks the source for frames on its frame timer,
// reopens a source that falls silent, and while it runs puts every frame through the camera's
// checks: motion detection, inactivity and periodic pictures, the external trigger and the alarm
// recording. It paints the frame, or a motion-detection image, stretched over itself. GUI
// thread only.
class CCaptureWnd : public wxWindow, public CImageSourceClient, public CCaptureControl {
public:
    static constexpr int kFrameTimerId = 100;

    explicit CCaptureWnd(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~CCaptureWnd() override;

    // CImageSourceClient and CCaptureControl
    HWND GetSafeHwnd() const override { return m_messages.GetSafeHwnd(); }
    const CImageSourceSettings* GetSourceSettings() const override;
    int GetFrameInterval() const override;
    int GetFrameInterval() override { return std::as_const(*this).GetFrameInterval(); }
    void Invalidate(BOOL erase) override;
    // Every repaint asked for may show changed pixels: the kept scaled picture is written again.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    // The theme's font and colours, asked of the theme once rather than by every paint's device
    // context; asked again when the theme changes.
    wxVisualAttributes GetDefaultAttributes() const override;
    void InvalidateParent(BOOL erase) override;
    std::vector<qm::HttpCredentials> GetDownloadLogins() const override;
    void ChangeSourceSettings(const std::function<void(CImageSourceSettings&)>& change) override;
    void StopForSourceDialog() override;
    BOOL StartAfterSourceDialog() override;
    // A frame that the next motion check will read is sampled for it as it is written.
    void TakeFrame(const BITMAPINFOHEADER& format, const BYTE* bits, std::size_t length,
                   int rotation) override;
    void TakeCapturedFrame(CCapturedFrame& frame, int rotation) override;

    // Forwarded to the image source.
    virtual BOOL ShowSettingsDialog(int id);
    virtual void GetSettingsDialogs(std::vector<std::string>& names, std::vector<int>& ids);
    virtual BOOL SetInput(int index);
    virtual void GetInputs(std::vector<std::string>& names, std::vector<int>& ids);
    virtual BOOL GetDriverList(std::vector<std::string>& names);
    virtual BOOL CanPreview();
    virtual BOOL IsPreviewing();
    virtual BOOL SetPreview(BOOL on);
    virtual std::string GetSourceInfo();
    // Of the current frame; 0 without one.
    virtual int GetImageBitCount();
    virtual int GetImageWidth();
    virtual int GetImageHeight();
    // 100-ns units of a device source; 0 for other sources.
    virtual DWORD GetFrameDuration();
    // A new picture of the current frame, which it borrows, owned by the caller; null without a
    // frame or while the device is away.
    CImageEntry* NewImageEntry(int eventType, int counter) override;
    std::uint64_t GetFrameNumber() const override { return m_currentFrame ? m_frameNumber : 0; }
    std::string GetSourceError() const override;
    void SendParentCommand(UINT id) override;
    virtual void ReleaseSource();
    // Makes (or keeps and reopens) the source of the type for the device; FALSE when it does not
    // open. An empty device name changes nothing.
    BOOL SetSource(const std::string& deviceName, int type) override;
    virtual LRESULT OnNewFrame(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnFileReady(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnAviFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioMessage(WPARAM wParam, LPARAM lParam);

    // Starts processing frames (monitoring, or a settings page's live preview); FALSE when the
    // source cannot be opened or resumed.
    BOOL Start() override;
    // Stops processing; with full also the frame timer, so the live picture stops too.
    void Stop(BOOL full) override;
    BOOL IsRunning() const { return m_running; }
    BOOL IsSourceOpen() const { return m_sourceOpen; }
    // The device and type the window last opened, whichever settings record it was bound to
    // then; empty and 0 after ReleaseSource.
    const std::string& GetOpenDeviceName() const { return m_openDeviceName; }
    int GetOpenSourceType() const { return m_openSourceType; }
    BOOL IsFrameTimerRunning() const { return m_frameTimer.IsRunning(); }
    // The device went silent or away and the window waits for it to deliver again; also from
    // the moment the source knows it is away, before the frame timer finds out.
    bool IsAwaitingDevice() const override {
        return m_awaitingDevice || (m_pSource && m_pSource->HasStreamEnded());
    }
    // What the window shows without a picture: the source's error and the retry.
    std::string GetStatusText() const;
    // The status text, on one line.
    std::string GetNoPictureReason() const override;
    // The picture a paint shows; null when it shows the status text instead.
    const CImage* GetPaintedImage() const;
    // The status text on the button face, wrapped to the area's width, as the window paints it
    // without a picture; a settings page's preview of the camera draws it the same way.
    void DrawStatusText(wxDC& dc, wxSize area) const;
    // A window that draws this one's status text too (a settings page's preview), repainted
    // with this one while it shows the text and once more when a picture takes its place.
    void SetStatusViewer(wxWindow* window) { m_statusViewer = window; }

    void OnTimer(int timerId);
    // The per-frame checks of a running window at the tick now.
    void ProcessFrame(std::uint64_t now);
    // One motion check of the current frame; TRUE when it produced a level.
    BOOL DetectMotion();
    // The camera's mask when the settings use it, else null.
    const CImage* GetCheckMask() const;
    // Whether a motion check would run if a frame came now.
    bool IsCheckDue() const;

    // A temporary frame file for the URL or file source: "tm" and the time in the image folder.
    std::string MakeFileName();

    CImage* GetCurrentImage() const { return m_currentFrame.get(); }
    const CImage* GetShownImage() const;
    const CImage* GetMaskImage() const { return m_motion.GetMaskImage(); }
    DWORD GetMotionLevel() const { return m_motionLevel; }
    int GetMotionAverage() const { return m_motion.GetAverage(); }
    int GetDisplayMode() const { return m_displayMode; }
    // Returns the previous mode; the new one starts from a black display image.
    int SetDisplayMode(int mode);
    BOOL SetLearnMask(BOOL on);
    // A window repainted after each live check (the mask editor).
    void SetNotifyWnd(wxWindow* window) { m_notifyWnd = window; }
    // Binds the window to its camera's capture record and names it to the camera.
    void SetConfig(CCaptureCamera& camera);
    // Binds the window to a copy of the record (a settings sheet's, whose m_pDoc names the
    // camera), which only the GUI thread touches, and names it to the camera.
    void SetConfig(CCaptureSettings* settings);
    // Whether the window works on its camera's own record rather than a copy.
    bool IsBoundToCamera() const;
    CCaptureSettings* GetConfig() const { return m_pSettings; }
    CImageSource* GetSource() const { return m_pSource; }

    // The multiview window, which hears of every new frame; null while there is none.
    static void SetMultiviewWindow(HWND window);
    static HWND GetMultiviewWindow();

protected:
    // The image source of a type: the capture-device sources for 1 and 2, the screen source
    // for 4, the plain source (no source) for types whose source is not available.
    virtual CImageSource* MakeSource(int type);

private:
    // The camera the bound record names; null while the window has none.
    CCaptureCamera* GetCamera() const;
    // The camera's capture record is read on the GUI thread without its lock (every change of it
    // is made there) and changed under it; a copy needs no lock, and none is taken.
    std::unique_lock<std::mutex> LockConfig() const;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnThemeChanged(wxSysColourChangedEvent& event);
    void StartFrameTimer();
    // Everything a stop does but giving the source away.
    void Halt(BOOL full);
    // Monitoring's checks stop; the source and the frame timer go on.
    void StopChecks();
    // A device that falls silent is closed and opened again on its source's schedule. A source
    // that fetches its pictures is asked at every frame and tells for itself when it gets none:
    // a reopen would only cut the fetch under way.
    bool IsReopenedWhenSilent() const;
    // Whether the source has fallen silent or its device went away (and is still away).
    bool IsDeviceLost(std::uint64_t now);
    // Closes and opens the source again; monitoring goes on at once when the device is back.
    void ReopenSource(std::uint64_t now);
    // Another camera on the device is reopening it: this one waits, monitoring paused.
    void AwaitDevice();
    // Frames came again: monitoring goes on as it was before the device went.
    void DeviceBack();
    // Leaves the source: the last window of a shared device deletes it, others only leave.
    void DetachSource();
    // A device source that would not open may be open for another camera: share it.
    void ShareOpenDevice(const std::string& deviceName, int type);
    void RestartSource();
    void ProcessLiveFrame(std::uint64_t now, HWND liveWindow);
    void CheckMotionAndInactivity(std::uint64_t now);
    void TakeTimerPicture(std::uint64_t now);
    void PollTrigger(std::uint64_t now);
    void PaintFrame(wxDC& dc, const CImage& image);

    qm::gui::WindowMessageTarget m_messages{*this};
    FrameTicker m_frameTimer{[this] { OnTimer(kFrameTimerId); }};
    BOOL m_repaintOnFrame = TRUE;
    int m_displayMode = kDisplayImage;
    std::string m_tempNameTime;
    int m_tempNameCounter = 0;
    BOOL m_useDotZeroName = FALSE;
    int m_triggerHold = 0;
    DWORD m_motionLevel = 0;
    std::uint64_t m_nextCheck = 0;
    std::uint64_t m_nextTimerPicture = 0;
    std::uint64_t m_nextTriggerPoll = 0;
    std::uint64_t m_inactivityDeadline = 0;
    std::uint64_t m_lastFrame = 0;
    std::uint64_t m_frameNumber = 0;
    int m_shownAspect = 0;
    // The shown image at the window's size, scaled at most once per repaint asked for or size.
    ScaledPicture m_shownPicture;
    mutable std::optional<wxVisualAttributes> m_defaultAttributes;
    wxWeakRef<wxWindow> m_notifyWnd;
    wxWeakRef<wxWindow> m_statusViewer;
    // Whether the last repaint asked for would show the status text.
    bool m_statusAsked = false;
    CMotionDetector m_motion;
    CImageSource* m_pSource = nullptr;
    // While the device is away the window retries on its source's schedule and remembers whether
    // monitoring ran, to go on with it when frames come again.
    bool m_awaitingDevice = false;
    BOOL m_resumeAfterReopen = FALSE;
    std::string m_openDeviceName;
    int m_openSourceType = 0;
    CCaptureSettings* m_pSettings = nullptr;

    wxDECLARE_EVENT_TABLE();
};
