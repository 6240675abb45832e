/*
 * These tests open a camera window inside the main frame through CameraPages and give its capture
 * window the test source "A". They then send menu and update-UI events the way the menu bar would,
 * under the ids MenuIdOf returns. They check that start and stop reach the capture window with
 * matching check marks, and that a pane's own detach command floats that pane. They also check
 * that a command stops at the first handler that takes it, in the order tab, document, view,
 * camera window, main frame, application.
 */
#include "engine/command_ids.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/dispatch_queue.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/tab_strip_wnd.h"
#include "support/camera_pages.h"
#include "support/test_capture_wnd.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/docview.h>

namespace {

using Log = std::vector<std::string>;
using qm::test::kTestSourceType;

// A camera window in the main frame, as the program opens one, on a test device.
class CommandRouting : public ::testing::Test {
protected:
    // The pages are made again for each test, so resetting the optional in TearDown destroys every
    // window before the next test starts.
    void SetUp() override {
        m_pages.emplace();
        m_main = m_pages->Main();
        m_view = m_pages->Open("Door", m_pages->Dir() / "Images");
        ASSERT_TRUE(m_view);
        m_document = static_cast<CQuillmereDocument*>(m_view->GetDocument());
        m_child = m_view->GetChildFrame();
        ASSERT_TRUE(m_child);
        // With a source set, both start and stop are enabled, which Checked requires.
        ASSERT_TRUE(m_child->GetCaptureWnd()->SetSource("A", kTestSourceType));
    }
    void TearDown() override { m_pages.reset(); }

    // A menu choice as the main frame's menu bar hands it over: under its alias.
    void Choose(UINT command) {
        wxCommandEvent event(wxEVT_MENU, MenuIdOf(static_cast<int>(command)));
        event.SetEventObject(m_main);
        m_main->ProcessWindowEvent(event);
    }
    // The menu item's check mark, as the camera window answers the menu's question.
    bool Checked(UINT command) {
        wxUpdateUIEvent update(MenuIdOf(static_cast<int>(command)));
        update.SetEventObject(m_main);
        m_main->ProcessWindowEvent(update);
        // Every command asked about must come back enabled, so each test fails if a state leaves
        // start or stop disabled.
        EXPECT_TRUE(update.GetSetEnabled() && update.GetEnabled()) << command;
        // This is false when no handler set a check, as well as when one cleared it.
        return update.GetSetChecked() && update.GetChecked();
    }
    bool Running() { return m_child->GetCaptureWnd()->IsRunning(); }

    // Declared first, so it is constructed before the pages and destroyed after them.
    qm::DispatchQueue m_queue;
    std::optional<qm::test::CameraPages> m_pages;
    CMainFrame* m_main = nullptr;
    CQuillmereDocument* m_document = nullptr;
    CQuillmereView* m_view = nullptr;
    CChildFrame* m_child = nullptr;
};

// Before anything starts, stop carries the check and start does not; each choice swaps the two
// marks.
TEST_F(CommandRouting, StartAndStopFromTheMenuReachTheCaptureWindowWithTheirChecks) {
    EXPECT_FALSE(Checked(ID_START_SUPERVISION));
    EXPECT_TRUE(Checked(ID_MONITOR_STOP));

    Choose(ID_START_SUPERVISION);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(Checked(ID_START_SUPERVISION));
    EXPECT_FALSE(Checked(ID_MONITOR_STOP));

    Choose(ID_MONITOR_STOP);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Checked(ID_START_SUPERVISION));
    EXPECT_TRUE(Checked(ID_MONITOR_STOP));
}

TEST_F(CommandRouting, TheCaptureWindowsOwnStartCommandReachesItsPane) {
    m_child->GetCaptureWnd()->SendParentCommand(ID_START_SUPERVISION);
    EXPECT_TRUE(Running());
}

// The panes' context menus carry aliases, which reach the pane that showed the menu.
TEST_F(CommandRouting, APanesOwnMenuCommandReachesItUnderItsAlias) {
    for (wxWindow* pane :
         std::initializer_list<wxWindow*>{m_child->GetVideoPane(), m_child->GetPlaybackPane()}) {
        // Each pane must start docked, or the floating check after the detach would prove nothing.
        ASSERT_FALSE(m_child->GetDockManager().GetPane(pane).IsFloating());
        wxCommandEvent detach(wxEVT_MENU, MenuIdOf(ID_DETACH_WINDOW));
        detach.SetEventObject(pane);
        pane->ProcessWindowEvent(detach);
        EXPECT_TRUE(m_child->GetDockManager().GetPane(pane).IsFloating()) << pane->GetName();
    }
}

// A handler on the command's way: it notes the command and takes it when it is the taker.
struct Noter {
    std::string m_name;
    wxEvtHandler* m_handler;
    Log* m_log;
    const std::string* m_taker;
    // Each call logs the handler's name, so the log shows how far along the way the command
    // travelled.
    void OnCommand(wxCommandEvent& event) {
        m_log->push_back(m_name);
        // Skip(true) lets the event go on to the next handler on the way, and Skip(false) stops it
        // here. So only the handler named in m_taker consumes the command.
        event.Skip(m_name != *m_taker);
    }
};

TEST_F(CommandRouting, EachCommandGoesToTheFirstOfTabDocumentViewCameraWindowMainFrameApp) {
    // Activating tab 1 makes its window the first handler on the command's way.
    m_child->GetTabStrip()->SetActiveTab(1);
    wxWindow* tab = m_child->GetTabStrip()->GetView(1);
    Log log;
    std::string taker;
    std::vector<Noter> way = {{"tab", tab->GetEventHandler(), &log, &taker},
                              {"document", m_document, &log, &taker},
                              {"view", m_view, &log, &taker},
                              {"camera window", m_child, &log, &taker},
                              {"main frame", m_main, &log, &taker},
                              {"application", wxTheApp, &log, &taker}};
    // The noters are bound only to this one id, so other commands pass them by.
    const int command = static_cast<int>(ID_WINDOW_CASCADE);
    for (Noter& noter : way) {
        noter.m_handler->Bind(wxEVT_MENU, &Noter::OnCommand, &noter, command);
    }
    Log expected;
    // Each round makes the next handler the taker. For example, when the taker is "view", the log
    // must read tab, document, view, and nothing after it.
    for (const Noter& noter : way) {
        taker = noter.m_name;
        expected.push_back(taker);
        log.clear();
        Choose(ID_WINDOW_CASCADE);
        EXPECT_EQ(log, expected) << taker;
    }
    // The noters live in a local vector, but the application and the frames outlive the test, so
    // the bindings are removed before the vector goes.
    for (Noter& noter : way) {
        noter.m_handler->Unbind(wxEVT_MENU, &Noter::OnCommand, &noter, command);
    }
}

} // namespace
