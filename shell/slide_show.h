#pragma once

#include "engine/command_ids.h"
#include "platform/dispatch.h"
#include "platform/dispatch_wait.h"
#include "platform/win_types.h"

#include <array>
#include <atomic>
#include <functional>

// The playback pane's button latches and its slide show. The show runs on a thread of its own
// that reaches the pane only by sending it the pane's own commands (Next, First, Play), so every
// selection and drawing runs on the GUI thread; the thread reads the latches and the rate, which
// are atomic. At most one button is latched.
class CSlideShow {
public:
    static constexpr int kDefaultViewRate = 200;
    static constexpr int kMaxViewRate = 2000;
    static constexpr int kClipWaitMs = 100;

    // pane: the window that takes the sent commands; WM_COMMAND Next answers 1 when it selected
    // a picture. isClipPlaying: asked by the thread, which lets a recording play out.
    CSlideShow(HWND pane, std::function<bool()> isClipPlaying);
    ~CSlideShow();
    CSlideShow(const CSlideShow&) = delete;
    CSlideShow& operator=(const CSlideShow&) = delete;

    // Milliseconds per picture; values outside 0 to 2000 are taken as the nearest end.
    int GetViewRate() const { return m_viewRate.load(); }
    void SetViewRate(long rate);
    bool IsLatched(UINT id) const;
    // The latched button's command id; 0 when none.
    UINT GetLatched() const;
    // Clears every latch, then latches id (a playback command; 0 latches none). Calls changed
    // with each id whose latch changed.
    void Latch(UINT id, const std::function<void(UINT)>& changed = {});
    // Starts the show's thread unless one runs or the show was closed.
    bool Start();
    bool IsRunning() const { return m_thread.IsRunning(); }
    // Clears the latches, which ends the show, and joins its thread while answering what it
    // sends. Later starts are refused.
    void Close();

private:
    void ThreadProc();
    // Sends the command, lets a recording play out, and sleeps what remains of the rate.
    LRESULT SendAndPace(UINT id);
    LRESULT Send(UINT id);

    HWND m_pane;
    std::function<bool()> m_isClipPlaying;
    std::atomic<int> m_viewRate{kDefaultViewRate};
    // Indexed by command id - 1001: stop, first, previous, next, last, play.
    std::array<std::atomic<bool>, 6> m_latched{};
    std::atomic<bool> m_closed{false};
    qm::WorkerThread m_thread;
};
