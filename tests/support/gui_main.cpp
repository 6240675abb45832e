#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

#include "support/temp_dir.h"

// Window tests run inside a real (Xvfb) display with wxWidgets initialised, but without an event
// loop of their own: a test that needs events runs them with wxYield or a nested loop.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qm::test::UseTemporaryHome();
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wxWidgets could not start: is there a display?\n");
        return 1;
    }
    int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
