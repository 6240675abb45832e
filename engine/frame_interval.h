#pragma once

#include <cstdint>

struct CCaptureSettings;
struct CEventSettings;
struct CSwitchSettings;

// The frame timer never ticks faster than this (about 15 frames a second).
constexpr int kMinFrameInterval = 67;
// Bit 0 of the trigger flags: the external trigger is read.
constexpr int kTriggerEnabled = 1;

// The capture window's frame timer period in ms: the source's longest interval, shortened to the
// periodic-picture period when periodic pictures are on, to the motion check period when it is
// set (whether or not motion detection is on), and to the trigger polling period when the
// trigger is read; never below kMinFrameInterval.
int FrameInterval(int sourceMaxInterval, const CCaptureSettings& capture,
                  const CEventSettings* events, const CSwitchSettings* switches);

// Whether a check with this due time runs at now; a due time of 0 runs on every frame. A due
// time that has come is moved on by whole periods past now.
bool IsDue(std::uint64_t now, std::uint64_t& due, int period);

// The live-preview schedule: the check runs when now has reached the due time, which then moves
// on by whole periods to the first one not before now (a due time of 0 too, so that the checks
// keep to the period's grid).
bool IsLiveCheckDue(std::uint64_t now, std::uint64_t& due, int period);
