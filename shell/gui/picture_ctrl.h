#pragma once

#include "imaging/gui/scaled_picture.h"
#include "platform/gui/message_event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <wx/timer.h>
#include <wx/window.h>

class CAviReader;
class CImage;
class CImageEntry;

// Shows one picture stretched to its client area: a picture file, a stored-image record, or a
// recording played inside the control (our own AVI files: MJPEG or DIB frames, PCM sound). At
// the end a recording stays on its first frame. Whenever the aspect ratio of what it shows
// changes, the parent lays itself out again, so it can size the control to the picture.
class CPictureCtrl : public wxWindow {
public:
    enum PlayState { kStopped = 0, kPlaying = 2, kClosed = 3 };

    explicit CPictureCtrl(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~CPictureCtrl() override;

    // A picture file, else a recording; an empty path clears the control. FALSE when nothing
    // could be shown or played.
    BOOL LoadFile(const std::string& path);
    // The record's picture in memory, else its file, else its file played as a recording.
    BOOL ShowRecord(CImageEntry* record);
    // The picture's size; for a recording its frame size; 1 when nothing is shown.
    int GetImageWidth() const;
    int GetImageHeight() const;
    // Any thread may ask (the slide show waits for a recording to end).
    BOOL IsPlaying() const { return m_playState.load() == kPlaying; }
    BOOL IsAudioOnly() const { return m_audioOnly; }
    int GetPlayState() const { return m_playState.load(); }
    // Stops and closes the recording, its sound included.
    void CloseClip();
    // What is drawn now: the picture, or the recording's current frame; null when nothing.
    const CImage* GetShownImage() const;

    // One step of a playing recording: shows the frame that is due at the clock's time and,
    // after the last, tells the control the recording ended.
    void OnClipTimer();
    // The end of a recording (wParam the clip's number): stopped on its first frame.
    virtual LRESULT OnGraphNotify(WPARAM clip, LPARAM lParam);

private:
    // 0 when playing started, negative for the step that failed.
    int PlayFile(const std::string& path);
    // Lays the parent out when the aspect changed, else draws what is shown at once.
    void RefreshPicture();
    void DrawStretched(wxDC& dc, const CImage& image);
    void ClearShown();
    void OnPaint(wxPaintEvent& event);

    qm::gui::WindowMessageTarget m_messages{*this};
    std::unique_ptr<CImage> m_image;
    BOOL m_audioOnly = TRUE;
    std::atomic<int> m_playState{kClosed};
    std::unique_ptr<CAviReader> m_clip;
    std::unique_ptr<CImage> m_clipFrame;
    std::size_t m_nextFrame = 0;
    std::uint64_t m_clipStart = 0;
    std::uint64_t m_clipLength = 0;
    bool m_clipSound = false;
    // Counts the clips played, so the end notice of one is not taken for the next.
    WPARAM m_clipNumber = 0;
    wxTimer m_clipTimer;
    int m_lastAspect = 0;
    // What is shown, scaled to the client area once; the paints that follow copy it.
    ScaledPicture m_scaled;

    wxDECLARE_EVENT_TABLE();
};
