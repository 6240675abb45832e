/*
 * Checks FrameInterval, which picks the shortest period that is active among the motion check,
 * timer pictures and trigger polling. The result has a 67 ms floor and falls back to the source's
 * maximum. Also checks two ways of advancing a due time: IsDue steps forward by whole periods from
 * the old due time, while IsLiveCheckDue snaps to the period grid.
 */
#include "engine/capture_settings.h"
#include "engine/event_settings.h"
#include "engine/frame_interval.h"
#include "engine/switch_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameInterval, ShortestActivePeriodWithA67MsFloor) {
    const struct {
        int sourceMax;
        BOOL timerPictures;
        int timerPeriod;
        int checkPeriod;
        int triggerFlags;
        int pollPeriod;
        int expected;
    } cases[] = {
        {1000, TRUE, 10000, 500, 0, 200, 500},   {1000, TRUE, 10000, 20, 0, 200, 67},
        {1000, FALSE, 300, 0, 0, 200, 1000},  // no check period: the source's maximum
        {1000, TRUE, 300, 0, 0, 200, 300},    // periodic pictures
        {1000, FALSE, 300, 800, 1, 200, 200}, // trigger read
        {1000, FALSE, 300, 800, 2, 200, 800}, // trigger flags without the enable bit
        {10000, FALSE, 300, 5000, 0, 200, 5000},
    };
    for (const auto& c : cases) {
        CCaptureSettings capture;
        capture.m_motionCheckPeriod = c.checkPeriod;
        CEventSettings events;
        events.m_timerPictures = c.timerPictures;
        events.m_timerPeriod = c.timerPeriod;
        CSwitchSettings switches;
        switches.m_triggerFlags = c.triggerFlags;
        switches.m_triggerPollPeriod = c.pollPeriod;
        EXPECT_EQ(FrameInterval(c.sourceMax, capture, &events, &switches), c.expected)
            << c.checkPeriod << " " << c.timerPeriod;
    }
    // Without event or switch settings, only the capture settings count; their defaults give 500.
    EXPECT_EQ(FrameInterval(1000, CCaptureSettings(), nullptr, nullptr), 500);
}

TEST(FrameInterval, DueTimesMoveOnByWholePeriods) {
    const struct {
        std::uint64_t now, due;
        bool runs;
        std::uint64_t dueAfter;
    } cases[] = {
        {1000, 0, true, 0},       // 0: every frame
        {999, 1000, false, 1000}, // not yet
        {1000, 1000, true, 1500}, // reached: moves past now
        {2750, 1000, true, 3000}, // several periods late: one check, the next on the grid
    };
    for (const auto& c : cases) {
        std::uint64_t due = c.due;
        EXPECT_EQ(IsDue(c.now, due, 500), c.runs) << c.now;
        EXPECT_EQ(due, c.dueAfter) << c.now;
    }
}

TEST(FrameInterval, LiveChecksKeepToThePeriodGrid) {
    const struct {
        std::uint64_t now, due;
        bool runs;
        std::uint64_t dueAfter;
    } cases[] = {
        {1234, 0, true, 1500},    // 0 moves to the first multiple not before now
        {1500, 1500, true, 1500}, // equal: not moved
        {1499, 1500, false, 1500},
        {1600, 1500, true, 2000},
    };
    for (const auto& c : cases) {
        std::uint64_t due = c.due;
        EXPECT_EQ(IsLiveCheckDue(c.now, due, 500), c.runs) << c.now;
        EXPECT_EQ(due, c.dueAfter) << c.now;
    }
}

TEST(FrameInterval, ZeroPeriodDoesNotStallTheSchedule) {
    std::uint64_t due = 100;
    EXPECT_TRUE(IsDue(200, due, 0));
    // With period 0, IsDue moves the due time to now + 1, so the next frame runs again.
    EXPECT_EQ(due, 201u);
    due = 100;
    EXPECT_TRUE(IsLiveCheckDue(200, due, 0));
    // IsLiveCheckDue leaves it at now instead.
    EXPECT_EQ(due, 200u);
}

} // namespace
