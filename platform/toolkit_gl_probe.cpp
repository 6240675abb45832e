/*
 * Sets GDK_GL only when the environment lacks it, and remembers doing so, so that the ending call
 * removes only its own value.
 */
#include "platform/toolkit_gl_probe.h"

#include <cstdlib>

namespace qm {
namespace {

constexpr const char* kGdkGl = "GDK_GL";
bool g_skipSet = false;

} // namespace

void SkipToolkitGlProbe() {
    if (!std::getenv(kGdkGl)) {
        g_skipSet = setenv(kGdkGl, "disable", 0) == 0;
    }
}

void EndToolkitGlProbeSkip() {
    if (g_skipSet) {
        unsetenv(kGdkGl);
        g_skipSet = false;
    }
}

} // namespace qm
