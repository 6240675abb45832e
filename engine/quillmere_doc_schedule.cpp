/*
 * Drives the action handler from the time schedule and from the game-port switch, and is polled
 * through CheckScheduleAndSwitch. Each source keeps its own last state in m_scheduleActive and
 * m_switchClosed, and starts or stops the handler only when that state changes. The video pane is
 * repainted after each change.
 */
#include "engine/capture_control.h"
#include "engine/game_port.h"
#include "engine/quillmere_doc.h"

#include <utility>

namespace {

// The switch counts as closed above this reading.
constexpr int kSwitchClosedAbove = 50;

} // namespace

BOOL CQuillmereDoc::CheckScheduleAndSwitch() {
    // TRUE when any entry is active now; this is returned whatever the switch reads.
    BOOL active = FALSE;
    for (const auto& entry : m_schedule) {
        if (entry->IsActiveNow()) {
            active = TRUE;
        }
    }
    // Both act only when their own state changes, so a manual start or stop holds until then.
    if (active != m_scheduleActive) {
        if (!active) {
            m_actionHandler.Stop();
            m_scheduleActive = FALSE;
        } else if (m_actionHandler.Start()) {
            m_scheduleActive = TRUE;
        }
        RepaintVideoPane();
    }

    // Flags and channel are copied out under Read, and the port is read after it returns.
    const auto [flags, channel] = m_records.Read([](const CCameraRecordSet& records) {
        return std::pair(records.m_switchSettings.m_switchFlags,
                         records.m_switchSettings.m_switchChannel);
    });
    const int value = ReadGameportChannel(flags, channel);
    // A negative value means no reading; the switch state is left as it was.
    if (value < 0) {
        return active;
    }
    const BOOL closed = value > kSwitchClosedAbove ? TRUE : FALSE;
    if (closed == m_switchClosed) {
        return active;
    }
    if (!closed) {
        m_actionHandler.Stop();
        m_switchClosed = FALSE;
    } else if (m_actionHandler.Start()) {
        m_switchClosed = TRUE;
    }
    RepaintVideoPane();
    return active;
}

void CQuillmereDoc::RepaintVideoPane() const {
    if (CCaptureControl* capture = GetCaptureControl()) {
        capture->InvalidateParent(TRUE);
    }
}
