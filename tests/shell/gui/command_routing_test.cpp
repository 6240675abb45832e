#include "engine/command_ids.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image_source_settings.h"
#include "platform/dispatch_queue.h"
#include "shell/gui/command_routing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

namespace {

using Log = std::vector<std::string>;

// The video pane of a camera window: the view that owns the capture window and starts and stops
// it, with the enabled states of both commands beside their handlers.
class VideoPane : public wxPanel {
public:
    VideoPane(wxWindow* parent, CCaptureSettings& settings, Log& log)
        : wxPanel(parent), m_log(log) {
        m_capture = new CCaptureWnd(this);
        m_capture->SetConfig(&settings);
    }
    CCaptureWnd* m_capture;

private:
    void OnStart(wxCommandEvent&) {
        m_log.push_back("view");
        m_capture->Start();
    }
    void OnStop(wxCommandEvent&) {
        m_log.push_back("view");
        m_capture->Stop(FALSE);
    }
    void OnUpdateStart(wxUpdateUIEvent& event) { event.Enable(!m_capture->IsRunning()); }
    void OnUpdateStop(wxUpdateUIEvent& event) { event.Enable(m_capture->IsRunning()); }
    void OnBoth(wxCommandEvent&) { m_log.push_back("view"); }

    Log& m_log;
    wxDECLARE_EVENT_TABLE();
};

// clang-format off
wxBEGIN_EVENT_TABLE(VideoPane, wxPanel)
    EVT_MENU(WxCommandId(ID_START_SUPERVISION), VideoPane::OnStart)
    EVT_UPDATE_UI(WxCommandId(ID_START_SUPERVISION), VideoPane::OnUpdateStart)
    EVT_MENU(WxCommandId(ID_MONITOR_STOP), VideoPane::OnStop)
    EVT_UPDATE_UI(WxCommandId(ID_MONITOR_STOP), VideoPane::OnUpdateStop)
    EVT_MENU(WxCommandId(ID_EDIT_COPY), VideoPane::OnBoth)
wxEND_EVENT_TABLE()
    // clang-format on

    // Each later level handles a command of its own and one that a level after it handles too.
    class DocumentCommands : public wxEvtHandler {
public:
    explicit DocumentCommands(Log& log) : m_log(log) {}

private:
    void OnCommand(wxCommandEvent&) { m_log.push_back("document"); }
    Log& m_log;
    wxDECLARE_EVENT_TABLE();
};

class CameraFrame : public wxPanel {
public:
    CameraFrame(wxWindow* parent, Log& log) : wxPanel(parent), m_log(log) {}

private:
    void OnCommand(wxCommandEvent&) { m_log.push_back("child frame"); }
    Log& m_log;
    wxDECLARE_EVENT_TABLE();
};

class MainFrame : public wxFrame {
public:
    explicit MainFrame(Log& log) : wxFrame(nullptr, wxID_ANY, "Quillmere"), m_log(log) {
        auto* supervision = new wxMenu;
        supervision->Append(WxCommandId(ID_START_SUPERVISION), "&Start Supervision\tF2");
        supervision->Append(WxCommandId(ID_MONITOR_STOP), "S&top Supervision\tF3");
        auto* others = new wxMenu;
        for (UINT id :
             {ID_FILE_SAVE, ID_EDIT_COPY, ID_CHANGE_VIEW, ID_PROGRAM_SETTINGS, ID_APP_ABOUT}) {
            others->Append(WxCommandId(id), "command " + std::to_string(id));
        }
        auto* bar = new wxMenuBar;
        bar->Append(supervision, "&Supervision");
        bar->Append(others, "&Configuration");
        SetMenuBar(bar);
    }
    qm::gui::CommandRoute m_route;

private:
    bool TryBefore(wxEvent& event) override {
        return qm::gui::RouteCommand(event, m_route) || wxFrame::TryBefore(event);
    }
    void OnCommand(wxCommandEvent&) { m_log.push_back("main frame"); }
    Log& m_log;
    wxDECLARE_EVENT_TABLE();
};

// clang-format off
wxBEGIN_EVENT_TABLE(DocumentCommands, wxEvtHandler)
    EVT_MENU(WxCommandId(ID_FILE_SAVE), DocumentCommands::OnCommand)
    EVT_MENU(WxCommandId(ID_EDIT_COPY), DocumentCommands::OnCommand)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CameraFrame, wxPanel)
    EVT_MENU(WxCommandId(ID_CHANGE_VIEW), CameraFrame::OnCommand)
    EVT_MENU(WxCommandId(ID_PROGRAM_SETTINGS), CameraFrame::OnCommand)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_MENU(WxCommandId(ID_PROGRAM_SETTINGS), MainFrame::OnCommand)
    EVT_MENU(WxCommandId(ID_APP_ABOUT), MainFrame::OnCommand)
    EVT_MENU(WxCommandId(ID_FILE_SAVE), MainFrame::OnCommand)
wxEND_EVENT_TABLE()
    // clang-format on

    class CommandRouting : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc.SetDefaults();
        CCaptureSettings& capture = m_doc.m_captureSettings;
        capture.m_imageDir = m_folder.Path().string() + "/";
        capture.m_sourceType = kScreenSourceType;
        capture.m_deviceName = "4";
        m_main = new MainFrame(m_log);
        m_child = new CameraFrame(m_main, m_log);
        m_view = new VideoPane(m_child, capture, m_log);
        m_main->m_route = {m_view->GetEventHandler(), &m_document, m_child};
    }
    void TearDown() override { m_main->Destroy(); }

    // A menu choice, as the menu bar hands it to its frame.
    std::string Choose(UINT id) {
        m_log.clear();
        EXPECT_TRUE(m_main->ProcessCommand(WxCommandId(id)));
        return m_log.empty() ? "" : m_log.front();
    }
    bool Enabled(UINT id) {
        wxMenu* menu = m_main->GetMenuBar()->GetMenu(0);
        menu->UpdateUI(m_main);
        return menu->IsEnabled(WxCommandId(id));
    }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    CQuillmereDoc m_doc;
    Log m_log;
    DocumentCommands m_document{m_log};
    MainFrame* m_main = nullptr;
    CameraFrame* m_child = nullptr;
    VideoPane* m_view = nullptr;
};

TEST_F(CommandRouting, StartAndStopSupervisionReachTheCaptureWindowWithTheirStates) {
    EXPECT_TRUE(Enabled(ID_START_SUPERVISION));
    EXPECT_FALSE(Enabled(ID_MONITOR_STOP));

    EXPECT_EQ(Choose(ID_START_SUPERVISION), "view");
    EXPECT_TRUE(m_view->m_capture->IsRunning());
    EXPECT_FALSE(Enabled(ID_START_SUPERVISION));
    EXPECT_TRUE(Enabled(ID_MONITOR_STOP));

    EXPECT_EQ(Choose(ID_MONITOR_STOP), "view");
    EXPECT_FALSE(m_view->m_capture->IsRunning());
    EXPECT_TRUE(Enabled(ID_START_SUPERVISION));
}

TEST_F(CommandRouting, TheCaptureWindowsOwnStartCommandReachesItsPane) {
    m_view->m_capture->SendParentCommand(ID_START_SUPERVISION);
    EXPECT_TRUE(m_view->m_capture->IsRunning());
    EXPECT_EQ(m_log, Log{"view"});
}

TEST_F(CommandRouting, EachCommandGoesToTheFirstOfViewDocumentChildFrameMainFrame) {
    const struct {
        UINT id;
        const char* handler;
    } cases[] = {
        {ID_EDIT_COPY, "view"},               // the document has it too
        {ID_FILE_SAVE, "document"},           // the main frame has it too
        {ID_PROGRAM_SETTINGS, "child frame"}, // the main frame has it too
        {ID_APP_ABOUT, "main frame"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Choose(c.id), c.handler) << c.id;
        EXPECT_EQ(m_log.size(), 1u) << c.id;
    }
}

} // namespace
