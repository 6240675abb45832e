#include "platform/toolkit_gl_probe.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

std::optional<std::string> GdkGl() {
    const char* value = std::getenv("GDK_GL");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The skip is ours alone: a user's own choice stands, and the programs we start later get the
// environment we were given.
TEST(ToolkitGlProbe, SkippedOnlyWhereTheUserChoseNothingAndOnlyWhileTheToolkitStarts) {
    unsetenv("GDK_GL");
    qm::SkipToolkitGlProbe();
    EXPECT_EQ(GdkGl(), "disable");
    qm::EndToolkitGlProbeSkip();
    EXPECT_EQ(GdkGl(), std::nullopt);

    setenv("GDK_GL", "always", 1);
    qm::SkipToolkitGlProbe();
    EXPECT_EQ(GdkGl(), "always");
    qm::EndToolkitGlProbeSkip();
    EXPECT_EQ(GdkGl(), "always");
    unsetenv("GDK_GL");
}

} // namespace
