#include "platform/toolkit_gl_probe.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

// Window tests run inside a real (Xvfb) display with wxWidgets initialised, but without an event
// loop of their own: a test that needs events runs them with wxYield or a nested loop.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qm::test::UseTemporaryHome();
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    // A failed wxWidgets check fails the running test instead of waiting on a dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function,
                          const wxString& condition, const wxString& message) {
        ADD_FAILURE_AT(file.utf8_str(), line)
            << "wxWidgets check failed in " << function << ": " << condition << " " << message;
    });
    wxApp::SetInstance(new wxApp());
    // As the programs start, and so that the programs a test starts do not inherit the skip.
    qm::SkipToolkitGlProbe();
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wxWidgets could not start: is there a display?\n");
        return 1;
    }
    qm::EndToolkitGlProbeSkip();
    // A logged error goes to the test's output, not into a dialog that waits at exit.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
