/*
 * Derives the frame interval from the shortest active period and moves due times forward in whole
 * periods.
 */
#include "engine/frame_interval.h"

#include "engine/capture_settings.h"
#include "engine/event_settings.h"
#include "engine/switch_settings.h"

#include <algorithm>

namespace {

// A period a settings page left at 0 or below must not stall the schedule.
std::uint64_t SafePeriod(int period) {
    return static_cast<std::uint64_t>(std::max(period, 1));
}

} // namespace

int FrameInterval(int sourceMaxInterval, const CCaptureSettings& capture,
                  const CEventSettings* events, const CSwitchSettings* switches) {
    int interval = sourceMaxInterval;
    if (events && events->m_timerPictures) {
        interval = std::min(interval, events->m_timerPeriod);
    }
    if (capture.m_motionCheckPeriod != 0) {
        interval = std::min(interval, capture.m_motionCheckPeriod);
    }
    if (switches && (switches->m_triggerFlags & kTriggerEnabled)) {
        interval = std::min(interval, switches->m_triggerPollPeriod);
    }
    return std::max(interval, kMinFrameInterval);
}

bool IsDue(std::uint64_t now, std::uint64_t& due, int period) {
    // A due time of 0 is reported due at once and left at 0.
    if (due == 0) {
        return true;
    }
    if (now < due) {
        return false;
    }
    const std::uint64_t step = SafePeriod(period);
    // Moves due to the first step strictly after now: due 1000, period 300 and now 1700 give 1900,
    // while now 1900 gives 2200.
    due += ((now - due) / step + 1) * step;
    return true;
}

bool IsLiveCheckDue(std::uint64_t now, std::uint64_t& due, int period) {
    if (now < due) {
        return false;
    }
    const std::uint64_t step = SafePeriod(period);
    // Rounds up instead, so due lands on the first step at or after now: due 1000, period 300 and
    // now 1700 give 1900, while now 1900 leaves it at 1900.
    due += (now - due + step - 1) / step * step;
    return true;
}
