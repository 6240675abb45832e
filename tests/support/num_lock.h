#pragma once

#include "platform/child_process.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace qm::test {

// Presses Num Lock on the X server twice (the keyboard of the whole display: such tests run
// alone) and checks that pane, read after each press, shows "NUM" exactly while the lock is on.
inline void ExpectPaneFollowsNumLock(const std::function<std::string()>& pane) {
    const std::string before = pane();
    RunChildProcess({"xdotool", "key", "Num_Lock"}, "", std::chrono::seconds(30));
    const std::string toggled = pane();
    RunChildProcess({"xdotool", "key", "Num_Lock"}, "", std::chrono::seconds(30));
    EXPECT_EQ(before.empty() ? toggled : before, "NUM");
    EXPECT_NE(toggled, before);
    EXPECT_EQ(pane(), before);
}

} // namespace qm::test
