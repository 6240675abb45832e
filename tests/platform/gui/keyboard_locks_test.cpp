#include "platform/child_process.h"
#include "platform/gui/keyboard_locks.h"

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

} // namespace
