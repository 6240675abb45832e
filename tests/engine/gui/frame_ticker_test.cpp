#include "engine/gui/frame_ticker.h"
#include "support/gui_events.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <wx/app.h>

namespace {

using qm::test::RunEventsUntil;

constexpr int kShortMs = 10;
constexpr int kLongerMs = 15;

// Tickers that write their ticks into one log.
class FrameTickerTest : public ::testing::Test {
protected:
    std::unique_ptr<FrameTicker> Logging(char name, std::function<void()> also = {}) {
        return std::make_unique<FrameTicker>([this, name, also] {
            m_log += name;
            if (also) {
                also();
            }
        });
    }
    int Ticks(char name) const {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), name));
    }

    std::string m_log;
};

// The tickers of one interval tick in one turn of their timer: what A's tick posts runs only
// after B has ticked in the same turn.
TEST_F(FrameTickerTest, TickersOfOneIntervalShareATimerAndTickInOneTurn) {
    auto b = Logging('B');
    auto a = Logging('A', [this] { wxTheApp->CallAfter([this] { m_log += '.'; }); });
    auto other = Logging('C');
    a->Start(kShortMs);
    b->Start(kShortMs);
    a->Start(kShortMs); // at its interval already: no second place in the turn
    other->Start(kLongerMs);
    EXPECT_EQ(FrameTicker::RunningTimers(), 2);

    ASSERT_TRUE(RunEventsUntil([&] { return Ticks('A') >= 4; }));
    std::string turns;
    for (char c : m_log) {
        if (c != 'C') {
            turns += c;
        }
    }
    EXPECT_EQ(turns.substr(0, 9), "AB.AB.AB.");

    a.reset();
    b.reset();
    EXPECT_EQ(FrameTicker::RunningTimers(), 1);
    other->Stop();
    EXPECT_FALSE(other->IsRunning());
    EXPECT_EQ(FrameTicker::RunningTimers(), 0);
}

// A tick may stop or destroy tickers of its turn that have not ticked yet, and itself; those
// never tick again, and the timer goes with the last of them.
TEST_F(FrameTickerTest, TickersStoppedOrDestroyedDuringATurnDoNotTick) {
    std::unique_ptr<FrameTicker> b;
    std::unique_ptr<FrameTicker> c;
    std::unique_ptr<FrameTicker> a;
    a = Logging('A', [&] {
        b.reset();
        c->Stop();
        a->Stop();
    });
    b = Logging('B');
    c = Logging('C');
    a->Start(kShortMs);
    b->Start(kShortMs);
    c->Start(kShortMs);

    ASSERT_TRUE(RunEventsUntil([&] { return !a->IsRunning(); }));
    EXPECT_EQ(m_log, "A");
    EXPECT_EQ(FrameTicker::RunningTimers(), 0);
    // The stopped ones start again in a timer of their own interval.
    c->Start(kShortMs);
    EXPECT_EQ(FrameTicker::RunningTimers(), 1);
    ASSERT_TRUE(RunEventsUntil([&] { return Ticks('C') >= 2; }));
}

// A ticker that moves to another interval during its tick ticks on at the new one, once a turn.
TEST_F(FrameTickerTest, ATickerMovedToAnotherIntervalDuringItsTickGoesOnThere) {
    std::unique_ptr<FrameTicker> a;
    a = Logging('A', [&] { a->Start(kLongerMs); });
    auto b = Logging('B');
    a->Start(kShortMs);
    b->Start(kLongerMs);

    ASSERT_TRUE(RunEventsUntil([&] { return Ticks('A') >= 4; }));
    EXPECT_EQ(FrameTicker::RunningTimers(), 1);
    // From its second tick on, A ticks in B's turns, after B, which started there first.
    EXPECT_EQ(m_log.substr(m_log.find('A') + 1, 6), "BABABA") << m_log;
}

} // namespace
