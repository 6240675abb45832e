#pragma once

#include "platform/child_process.h"
#include "support/program_process.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace qm::test {

// Presses Num Lock on the X server twice (the keyboard of the whole display: such tests run
// alone) and checks that pane shows "NUM" exactly while the lock is on. A window asks the server
// a few times a second at most, so after each press the pane is read until it shows the change;
// the bound only ends a test that would hang.
inline void ExpectPaneFollowsNumLock(const std::function<std::string()>& pane) {
    const auto paneOnceChanged = [&pane](const std::string& from, bool changed) {
        std::string text;
        WaitFor(
            [&] {
                text = pane();
                return (text != from) == changed;
            },
            std::chrono::seconds(10));
        return text;
    };
    const std::string before = pane();
    RunChildProcess({"xdotool", "key", "Num_Lock"}, "", std::chrono::seconds(30));
    const std::string toggled = paneOnceChanged(before, true);
    RunChildProcess({"xdotool", "key", "Num_Lock"}, "", std::chrono::seconds(30));
    EXPECT_EQ(before.empty() ? toggled : before, "NUM");
    EXPECT_NE(toggled, before);
    EXPECT_EQ(paneOnceChanged(before, false), before);
}

} // namespace qm::test
