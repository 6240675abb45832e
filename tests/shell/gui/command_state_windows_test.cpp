#include "engine/command_ids.h"
#include "engine/gui/capture_wnd.h"
#include "shell/gui/command_state_windows.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/pane_buttons.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/video_pane_dlg.h"
#include "support/camera_pages.h"
#include "support/gui_events.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <wx/aui/auibar.h>

namespace {

using qm::test::kTestSourceType;

// A camera in the program's main window, on the screen, with update-UI events asked only of the
// windows that show commands' states, as the program asks them.
class CommandStateWindows : public testing::Test {
protected:
    void SetUp() override {
        qm::gui::AskOnlyCommandStateWindows();
        m_settingsBefore = GetSettingsWindows();
        m_pages.emplace();
        m_main = m_pages->Main();
        m_main->SetSize(40, 40, 900, 700);
        m_main->Show();
        CQuillmereView* view = m_pages->Open("Door", m_pages->Dir() / "Images");
        ASSERT_TRUE(view);
        m_child = view->GetChildFrame();
        m_capture = m_child->GetCaptureWnd();
        m_capture->Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) { ++m_captureAsked; }, m_capture->GetId());
    }
    void TearDown() override {
        m_pages.reset();
        InstallSettingsWindows(m_settingsBefore);
        wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL);
    }

    // Runs the event loop with its idle time until the state is shown.
    static bool ShownAtIdleTime(const std::function<bool()>& shown) {
        return qm::test::RunEventsUntil(shown, std::chrono::seconds(20),
                                        qm::test::IdleHandlers::Run);
    }
    bool StartEnabled() const {
        return m_child->GetVideoPane()->GetButtons()->IsButtonEnabled(ID_START_SUPERVISION);
    }
    bool SettingsToolEnabled() const {
        return m_main->GetMainToolBar()->GetToolEnabled(MenuIdOf(ID_CAMERA_SETTINGS));
    }

    SettingsWindows m_settingsBefore;
    std::optional<qm::test::CameraPages> m_pages;
    CMainFrame* m_main = nullptr;
    CChildFrame* m_child = nullptr;
    CCaptureWnd* m_capture = nullptr;
    int m_captureAsked = 0;
};

// The pane's buttons and the tool bar still follow their commands' states through idle time,
// both ways, while the windows that show no command are no longer asked.
TEST_F(CommandStateWindows, PaneButtonsAndToolBarsFollowTheCommandsOthersAreNotAsked) {
    SettingsWindows withSheet;
    withSheet.cameraSettings = [](CQuillmereDoc&, wxWindow*, int) {};
    InstallSettingsWindows(withSheet);
    EXPECT_TRUE(ShownAtIdleTime([&] { return !StartEnabled() && SettingsToolEnabled(); }));

    ASSERT_TRUE(m_capture->SetSource("A", kTestSourceType));
    InstallSettingsWindows({});
    EXPECT_TRUE(ShownAtIdleTime([&] { return StartEnabled() && !SettingsToolEnabled(); }));

    EXPECT_EQ(m_captureAsked, 0);
}

} // namespace
