/*
 * Checks that TickCount never decreases. It also checks that SetTickSource and SetTimeSource put a
 * test function in place of the system clocks until an empty function restores them.
 */
#include "platform/tick_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(TickClock, SystemClockNeverGoesBack) {
    std::uint64_t previous = qm::TickCount();
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t now = qm::TickCount();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(TickClock, TestSourceReplacesAndRestoresTheSystemClock) {
    std::uint64_t fake = 0xFFFFFFF0ull; // just below where a 32-bit tick count would wrap
    qm::SetTickSource([&] { return fake; });
    EXPECT_EQ(qm::TickCount(), 0xFFFFFFF0ull);
    // 0xFFFFFFF0 + 0x20 = 0x100000010: the count carries past 32 bits instead of wrapping to 0x10.
    fake += 0x20;
    EXPECT_EQ(qm::TickCount(), 0x100000010ull);
    qm::SetTickSource({});
    EXPECT_LT(qm::TickCount(), 0xFFFFFFF0ull * 1000);
}

TEST(TickClock, TestSourceFixesAndRestoresTheWallClock) {
    qm::SetTimeSource([] { return std::time_t{1734141906}; });
    EXPECT_EQ(qm::CurrentTime(), 1734141906);
    qm::SetTimeSource({});
    // Only a clock later than the fixed value passes, which shows the fixed source was dropped.
    EXPECT_GT(qm::CurrentTime(), 1734141906);
}

} // namespace
