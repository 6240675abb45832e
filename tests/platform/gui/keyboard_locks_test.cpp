#include "platform/child_process.h"
#include "platform/gui/keyboard_locks.h"
#include "platform/tick_clock.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

void PressKey(const char* key) {
    qm::RunChildProcess({"xdotool", "key", key}, "", 30s);
}

// Num Lock, as xdotool toggles it on the test display: it changes no typed letter, so tests
// that type on the same display at the same time are not disturbed.
TEST(KeyboardLocks, NumLockIndicatorFollowsTheKey) {
    qm::gui::KeyboardLocks before;
    ASSERT_TRUE(qm::gui::ReadKeyboardLocks(before));
    PressKey("Num_Lock");
    qm::gui::KeyboardLocks toggled;
    ASSERT_TRUE(qm::gui::ReadKeyboardLocks(toggled));
    PressKey("Num_Lock");
    qm::gui::KeyboardLocks after;
    ASSERT_TRUE(qm::gui::ReadKeyboardLocks(after));
    EXPECT_NE(toggled.num, before.num);
    EXPECT_EQ(after.num, before.num);
    EXPECT_EQ(toggled.caps, before.caps);
}

// The status bar asks after every burst of events; the X server is asked again only after a
// key press or once the last answer is older than the interval.
TEST(KeyboardLocksCache, AsksTheServerAfterAKeyPressOrOnceTheAnswerIsOld) {
    std::uint64_t now = 1000;
    qm::SetTickSource([&] { return now; });
    int reads = 0;
    qm::gui::KeyboardLocksCache cache([&](qm::gui::KeyboardLocks& locks) {
        ++reads;
        locks.num = reads % 2 == 1;
        return true;
    });
    struct Step {
        std::uint64_t advanceMs;
        bool keyPressed;
        int readsAfter;
        bool num;
    };
    const Step steps[] = {
        {0, false, 1, true},                                            // the first question reads
        {0, false, 1, true},                                            // at once again: kept
        {qm::gui::KeyboardLocksCache::kIntervalMs - 1, false, 1, true}, // still young
        {1, false, 2, false},                                           // old: read again
        {10, true, 3, true},                                            // a key press: read at once
        {10, false, 3, true},
    };
    for (const Step& step : steps) {
        now += step.advanceMs;
        if (step.keyPressed) {
            cache.KeyPressed();
        }
        qm::gui::KeyboardLocks locks;
        EXPECT_TRUE(cache.Get(locks));
        EXPECT_EQ(reads, step.readsAfter);
        EXPECT_EQ(locks.num, step.num);
    }
    // Ten thousand idle times within one interval cost no further round trip.
    for (int i = 0; i < 10000; ++i) {
        qm::gui::KeyboardLocks locks;
        cache.Get(locks);
    }
    EXPECT_EQ(reads, 3);
    qm::SetTickSource({});
}

} // namespace
