/*
 * Keeps the playback pane's button latches and runs its slide show on a worker thread that reaches
 * the pane only through sent WM_COMMAND messages. Latch changes the atomic flags so that at most
 * one stays set. The thread keeps sending Next while Play stays latched, and paces each picture by
 * the view rate. Close sets the closed flag and clears the latches before it joins, so the loop
 * sees both and ends.
 */
#include "shell/slide_show.h"

#include "platform/dispatch.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The playback ids run in one block from Stop to Play, and each index into the six latches is
// guarded by this range test.
bool IsPlaybackCommand(UINT id) {
    return id >= ID_PLAYBACK_STOP && id <= ID_PLAYBACK_PLAY;
}

} // namespace

CSlideShow::CSlideShow(HWND pane, std::function<bool()> isClipPlaying)
    : m_pane(pane), m_isClipPlaying(std::move(isClipPlaying)) {}

// Closing here joins the thread before the members it reads are destroyed.
CSlideShow::~CSlideShow() {
    Close();
}

void CSlideShow::SetViewRate(long rate) {
    m_viewRate.store(static_cast<int>(std::clamp<long>(rate, 0, kMaxViewRate)));
}

bool CSlideShow::IsLatched(UINT id) const {
    return IsPlaybackCommand(id) && m_latched[id - ID_PLAYBACK_STOP].load();
}

UINT CSlideShow::GetLatched() const {
    for (UINT id = ID_PLAYBACK_STOP; id <= ID_PLAYBACK_PLAY; ++id) {
        if (IsLatched(id)) {
            return id;
        }
    }
    return 0;
}

// Each exchange returns the flag's old value, so changed fires only for flags that really flipped.
// For example, with Play latched, Latch(ID_PLAYBACK_STOP) reports Play and then Stop, while
// Latch(ID_PLAYBACK_PLAY) reports nothing.
void CSlideShow::Latch(UINT id, const std::function<void(UINT)>& changed) {
    for (UINT button = ID_PLAYBACK_STOP; button <= ID_PLAYBACK_PLAY; ++button) {
        if (button != id && m_latched[button - ID_PLAYBACK_STOP].exchange(false) && changed) {
            changed(button);
        }
    }
    if (IsPlaybackCommand(id) && !m_latched[id - ID_PLAYBACK_STOP].exchange(true) && changed) {
        changed(id);
    }
}

bool CSlideShow::Start() {
    if (m_closed.load() || m_thread.IsRunning()) {
        return false;
    }
    m_thread.Start([this] { ThreadProc(); });
    return true;
}

void CSlideShow::Close() {
    m_closed.store(true);
    Latch(0);
    m_thread.Join();
}

LRESULT CSlideShow::Send(UINT id) {
    return qm::SendMessage(m_pane, WM_COMMAND, id);
}

// The send and any wait for a clip count against the rate. With a rate of 200, a step that took
// 150 ms sleeps 50 more, and one that took 250 ms sleeps 0.
LRESULT CSlideShow::SendAndPace(UINT id) {
    const std::uint64_t start = qm::TickCount();
    const LRESULT result = Send(id);
    while (m_isClipPlaying && m_isClipPlaying() && IsLatched(ID_PLAYBACK_PLAY)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kClipWaitMs));
    }
    const std::uint64_t spent = qm::TickCount() - start;
    const auto rate = static_cast<std::uint64_t>(m_viewRate.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(rate > spent ? rate - spent : 0));
    return result;
}

// A show started on the last picture starts over from the first: its first Next finds nothing
// and stops it. A Stop pressed meanwhile ends the show instead of starting it over.
void CSlideShow::ThreadProc() {
    const bool advanced = SendAndPace(ID_PLAYBACK_NEXT) != 0;
    if (!advanced && !m_closed.load() && GetLatched() == 0) {
        Send(ID_PLAYBACK_FIRST);
        Send(ID_PLAYBACK_PLAY);
    }
    // Both conditions are checked on every pass. Close clears the latches, so at most one more
    // paced Next is sent after it.
    while (IsLatched(ID_PLAYBACK_PLAY) && !m_closed.load()) {
        SendAndPace(ID_PLAYBACK_NEXT);
    }
}
