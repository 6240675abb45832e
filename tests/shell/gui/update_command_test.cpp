#include "netservices/gui/http_test_client.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry_profile.h"
#include "shell/gui/list_view_fixture.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"

#include <chrono>
#include <gtest/gtest.h>
#include <wx/docview.h>

namespace {

// The start-up check reaches the GUI only by posting the update command to the main frame, which
// opens the update dialog as its menu command does.
TEST(UpdateCommand, APostedUpdateCommandOpensTheUpdateDialog) {
    qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
    qm::gui::WxDispatch dispatch;
    const SettingsWindows before = GetSettingsWindows();
    int opened = 0;
    SettingsWindows windows;
    windows.checkForUpdate = [&](wxWindow*) { ++opened; };
    InstallSettingsWindows(windows);
    wxDocManager manager;
    auto* frame = new CMainFrame(&manager, std::make_unique<qm::test::QuietTray>());
    EXPECT_TRUE(qm::PostMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_CHECK_FOR_UPDATE));
    const auto start = std::chrono::steady_clock::now();
    qm::test::PumpWhile([&] {
        return opened == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60);
    });
    EXPECT_EQ(opened, 1);
    delete frame;
    InstallSettingsWindows(before);
}

} // namespace
