#include "shell/gui/picture_ctrl.h"

#include "engine/image_entry.h"
#include "imaging/avi_reader.h"
#include "imaging/image.h"
#include "platform/tick_clock.h"
#include "platform/wave_player.h"
#include "platform/window_messages.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(CPictureCtrl, wxWindow)
    EVT_USER_MESSAGE(WM_GRAPHNOTIFY, CPictureCtrl::OnGraphNotify)
    EVT_PAINT(CPictureCtrl::OnPaint)
wxEND_EVENT_TABLE()

namespace {

constexpr int kClipTickMs = 20;
constexpr int kAspectScale = 1000;

enum PlayFailure { kCannotOpen = -1, kCannotPlaySound = -2 };

} // namespace

CPictureCtrl::CPictureCtrl(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_clipTimer(this) {
    // Nothing is erased: the picture covers the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnClipTimer(); });
}

CPictureCtrl::~CPictureCtrl() {
    m_messages.Release();
    CloseClip();
}

void CPictureCtrl::CloseClip() {
    m_clipTimer.Stop();
    m_scaled.Forget();
    if (m_clipSound) {
        qm::StopWave();
        m_clipSound = false;
    }
    m_audioOnly = TRUE;
    m_clip.reset();
    m_clipFrame.reset();
    m_nextFrame = 0;
    m_playState = kClosed;
}

const CImage* CPictureCtrl::GetShownImage() const {
    if (m_image) {
        return m_image.get();
    }
    return m_clipFrame.get();
}

int CPictureCtrl::GetImageWidth() const {
    if (m_image) {
        return m_image->GetWidth();
    }
    return m_clip && !m_audioOnly ? m_clip->GetWidth() : 1;
}

int CPictureCtrl::GetImageHeight() const {
    if (m_image) {
        return m_image->GetHeight();
    }
    return m_clip && !m_audioOnly ? m_clip->GetHeight() : 1;
}

void CPictureCtrl::ClearShown() {
    m_scaled.Forget();
    wxWindow::Refresh(true);
}

BOOL CPictureCtrl::LoadFile(const std::string& path) {
    CloseClip();
    m_image.reset();
    if (path.empty()) {
        ClearShown();
        return FALSE;
    }
    auto image = std::make_unique<CImage>();
    if (image->Load(path) && image->IsValid()) {
        m_image = std::move(image);
    } else if (PlayFile(path) < 0) {
        ClearShown();
        return FALSE;
    }
    RefreshPicture();
    return TRUE;
}

// The copy and the file are read under the record's lock: the image worker saves, stamps and
// frees the picture in memory meanwhile.
BOOL CPictureCtrl::ShowRecord(CImageEntry* record) {
    CloseClip();
    m_image.reset();
    if (!record) {
        ClearShown();
        return FALSE;
    }
    std::string path;
    {
        auto lock = record->LockImage();
        const CImage* inMemory = record->GetImage();
        if (inMemory && inMemory->IsValid()) {
            auto copy = std::make_unique<CImage>(*inMemory);
            if (!copy->IsValid()) {
                ClearShown();
                return FALSE;
            }
            m_image = std::move(copy);
        } else {
            path = record->GetFullPath();
            auto loaded = std::make_unique<CImage>();
            if (!path.empty() && loaded->Load(path) && loaded->IsValid()) {
                m_image = std::move(loaded);
            }
        }
    }
    if (!m_image && (path.empty() || PlayFile(path) < 0)) {
        ClearShown();
        return FALSE;
    }
    RefreshPicture();
    return TRUE;
}

// A recording of ours, or a sound file; the sound plays through the program's one player.
int CPictureCtrl::PlayFile(const std::string& path) {
    m_clip = std::make_unique<CAviReader>();
    m_nextFrame = 0;
    m_clipLength = 0;
    if (!m_clip->Open(path)) {
        m_clip.reset();
        m_audioOnly = TRUE;
        m_clipSound = qm::PlayWaveFile(path);
        if (!m_clipSound) {
            return kCannotOpen;
        }
    } else {
        m_audioOnly = m_clip->HasVideo() ? FALSE : TRUE;
        if (m_clip->HasVideo()) {
            m_clipLength = m_clip->GetFrameTime(m_clip->GetFrameCount());
        }
        if (m_clip->HasAudio()) {
            const std::vector<BYTE> samples = m_clip->ReadAudio();
            m_clipSound = qm::PlayWaveSamples(m_clip->GetAudioFormat(),
                                              std::vector<char>(samples.begin(), samples.end()));
        }
        if (m_audioOnly && !m_clipSound) {
            m_clip.reset();
            return kCannotPlaySound;
        }
    }
    m_clipStart = qm::TickCount();
    ++m_clipNumber;
    m_playState = kPlaying;
    OnClipTimer();
    if (m_playState == kPlaying) {
        m_clipTimer.Start(kClipTickMs);
    }
    return 0;
}

// Frames come at their times in the file; a frame that is due but cannot be read leaves the
// previous picture, as an empty position does.
void CPictureCtrl::OnClipTimer() {
    if (m_playState != kPlaying) {
        return;
    }
    const std::uint64_t elapsed = qm::TickCount() - m_clipStart;
    std::size_t due = m_nextFrame;
    while (m_clip && !m_audioOnly && due < m_clip->GetFrameCount() &&
           m_clip->GetFrameTime(due) <= elapsed) {
        ++due;
    }
    // Of the frames due since the last step, the latest that holds a picture is shown; frames
    // already late are passed over.
    bool changed = false;
    for (std::size_t frame = due; frame > m_nextFrame && !changed; --frame) {
        changed = m_clip->ReadFrame(frame - 1, m_clipFrame) == CAviReader::Frame::Picture;
    }
    m_nextFrame = due;
    if (changed) {
        RefreshPicture();
    }
    // Once the clip's sound has ended, the sound output is another's (the alarm's): closing the
    // clip must not cut it.
    if (m_clipSound && !qm::IsWavePlaying()) {
        m_clipSound = false;
    }
    // The clip ends with its last frame's time or its sound, whichever comes later.
    if (elapsed >= m_clipLength && !m_clipSound) {
        m_clipTimer.Stop();
        m_playState = kStopped;
        qm::PostMessage(m_messages.GetSafeHwnd(), WM_GRAPHNOTIFY, m_clipNumber);
    }
}

LRESULT CPictureCtrl::OnGraphNotify(WPARAM clip, LPARAM) {
    // A notice of a clip closed or replaced meanwhile.
    if (m_playState == kClosed || clip != m_clipNumber) {
        return 0;
    }
    m_clipTimer.Stop();
    m_playState = kStopped;
    for (std::size_t frame = 0; m_clip && !m_audioOnly && frame < m_clip->GetFrameCount();
         ++frame) {
        if (m_clip->ReadFrame(frame, m_clipFrame) == CAviReader::Frame::Picture) {
            break;
        }
    }
    m_nextFrame = 0;
    RefreshPicture();
    return 0;
}

// Every change of what is shown comes here or to ClearShown: a new picture may take the address
// of the one before, so the scaled copy is written again.
void CPictureCtrl::RefreshPicture() {
    m_scaled.Forget();
    const bool clipWithoutPicture = !m_image && m_playState != kClosed && m_audioOnly;
    const int width = GetImageWidth();
    const int height = GetImageHeight();
    const int aspect = height > 0 ? width * kAspectScale / height : 0;
    if (!clipWithoutPicture && aspect != m_lastAspect) {
        m_lastAspect = aspect;
        if (GetParent()) {
            GetParent()->SendSizeEvent();
        }
        wxWindow::Refresh(true);
        return;
    }
    const CImage* shown = GetShownImage();
    if (shown && IsShownOnScreen()) {
        wxClientDC dc(this);
        DrawStretched(dc, *shown);
    } else {
        wxWindow::Refresh(true);
    }
}

void CPictureCtrl::DrawStretched(wxDC& dc, const CImage& image) {
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) {
        return;
    }
    if (!m_scaled.Scale(image, client.x, client.y) || !m_scaled.Draw(dc)) {
        image.Stretch(&dc, 0, 0, client.x, client.y, 0, 0, -1, -1);
    }
}

void CPictureCtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (const CImage* shown = GetShownImage()) {
        DrawStretched(dc, *shown);
        return;
    }
    dc.SetBackground(
        wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
}
