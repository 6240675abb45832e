#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image_source_settings.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/gui/multi_view_dlg.h"
#include "support/camera_window_fixture.h"
#include "support/command_output.h"
#include "support/gui_events.h"
#include "support/temp_dir.h"
#include "support/x_window_id.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <wx/frame.h>
#include <wx/utils.h>

namespace {

using qm::test::RunEventsUntil;
using qm::test::RunText;

// ImageMagick reads the colour of one pixel of a picture, as "srgb(255,0,0)".
std::string PixelOf(const std::string& picture, int x, int y) {
    const std::string text = RunText("convert '" + picture + "' -format '%[pixel:p{" +
                                     std::to_string(x) + "," + std::to_string(y) + "}]' info:");
    return text;
}

class MultiView : public ::testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        m_host = new wxFrame(nullptr, wxID_ANY, "cameras", wxPoint(600, 600), wxSize(200, 100));
        for (const char* name : {"Front", "Back"}) {
            auto doc = std::make_unique<CQuillmereDoc>();
            doc->SetPathName((m_dir / (std::string(name) + ".qlm")).string());
            doc->Records().Edit(
                [&](CCameraRecordSet& records) { records.m_captureSettings.m_pDoc = doc.get(); });
            m_cameras.push_back(std::move(doc));
        }
        m_window = new CMultiViewDlg;
        CCaptureWnd::SetMultiviewWindow(m_window->GetSafeHwnd());
    }
    void TearDown() override {
        CCaptureWnd::SetMultiviewWindow(nullptr);
        delete m_window;
        delete m_host;
    }

    void Store(const std::vector<std::pair<const char*, const char*>>& values) {
        CRegistry key(HKEY_CURRENT_USER);
        key.Create(qm::GetProfileKey() + "\\Multiview");
        for (const auto& [name, value] : values) {
            if (std::string(name) == "Enable") {
                key.WriteDword(name, std::stoul(value));
            } else {
                key.WriteString(name, value);
            }
        }
    }

    std::string Picture(const char* name, const char* colour) {
        const std::string path = (m_dir / name).string();
        RunText(std::string("convert -size 80x60 xc:'") + colour + "' BMP3:'" + path +
                ".tmp' && mv '" + path + ".tmp' '" + path + "'");
        return path;
    }

    // Each camera shows its picture through the file source and its capture window.
    void OpenCameras(const std::string& first, const std::string& second) {
        const std::string pictures[] = {first, second};
        for (size_t i = 0; i < m_cameras.size(); ++i) {
            CCaptureWnd* window = qm::test::NewCaptureWindow(m_host, *m_cameras[i]);
            ASSERT_TRUE(window->SetSource(pictures[i], kUrlSourceType));
            m_captures.push_back(window);
        }
        m_host->Show();
        for (CCaptureWnd* window : m_captures) {
            WaitForNextFrame(*window, 0);
        }
    }

    // Runs the events until the capture window has shown a frame after the one numbered.
    void WaitForNextFrame(const CCaptureWnd& window, std::uint64_t after) {
        ASSERT_TRUE(RunEventsUntil([&] { return window.GetFrameNumber() > after; }));
    }

    std::string WindowId() const { return qm::test::XWindowIdOf(*m_window); }

    // Whether the screen shows the colours at the points of the window. The window is painted
    // once the server has mapped it, which takes its time on a busy display: the test waits for
    // that, and keeps the last screenshot and what it showed. (A window of another program over
    // this one would show instead: the test command runs this test alone.)
    bool Shows(const char* name, const std::vector<std::pair<wxPoint, std::string>>& colours) {
        m_window->Raise();
        m_window->Update();
        wxYield();
        const std::string path = (m_dir / name).string();
        // Without a window, import would wait for the user to pick one.
        const std::string window = WindowId();
        if (window.empty()) {
            m_shown = "no window";
            return false;
        }
        RunText("import -window " + window + " '" + path + "'");
        m_shown.clear();
        bool all = true;
        for (const auto& [point, colour] : colours) {
            const std::string shown = PixelOf(path, point.x, point.y);
            m_shown += shown + " ";
            all = all && shown == colour;
        }
        return all;
    }

    qm::gui::WxDispatch m_dispatch;
    qm::test::TempDir m_dir;
    std::vector<std::unique_ptr<CQuillmereDoc>> m_cameras;
    wxFrame* m_host = nullptr;
    std::vector<CCaptureWnd*> m_captures;
    CMultiViewDlg* m_window = nullptr;
    std::string m_shown; // the colours of the last screenshot
};

TEST_F(MultiView, EachCellShowsItsCameraInAWindowShapedLikeTheCells) {
    const std::string red = Picture("red.bmp", "#ff0000");
    const std::string blue = Picture("blue.bmp", "#0000ff");
    OpenCameras(red, blue);
    const std::string front = m_cameras[0]->GetPathName();
    const std::string back = m_cameras[1]->GetPathName();
    Store({{"Enable", "1"},
           {"Rect", "RECT(100,120,300,180)"},
           {"Doc_0", front.c_str()},
           {"Rect_0", "RECT(0,0,80,60)"},
           {"Doc_1", back.c_str()},
           {"Rect_1", "RECT(120,0,200,60)"}});
    m_window->Reload();
    ASSERT_EQ(m_window->GetCells().size(), 2u);
    ASSERT_TRUE(m_window->IsShown());

    std::string shape;
    EXPECT_TRUE(RunEventsUntil([&] {
        shape = RunText("xwininfo -id " + WindowId() + " -shape");
        return shape.find("Window shape extents:  200x60+0+0") != std::string::npos;
    })) << shape;
    EXPECT_NE(shape.find("Width: 200"), std::string::npos) << shape;

    EXPECT_TRUE(RunEventsUntil([&] {
        return Shows("first.png", {{{40, 30}, "srgb(255,0,0)"}, {{160, 30}, "srgb(0,0,255)"}});
    })) << m_shown;

    const std::uint64_t shown = m_captures[0]->GetFrameNumber();
    Picture("red.bmp", "#00ff00");
    WaitForNextFrame(*m_captures[0], shown);
    EXPECT_TRUE(RunEventsUntil([&] {
        return Shows("second.png", {{{40, 30}, "srgb(0,255,0)"}, {{160, 30}, "srgb(0,0,255)"}});
    })) << m_shown;
}

TEST_F(MultiView, ReloadFollowsTheStoredLayout) {
    const std::string front = m_cameras[0]->GetPathName();
    const std::string back = m_cameras[1]->GetPathName();
    std::string frontUpper = front;
    frontUpper.replace(frontUpper.rfind("Front"), 5, "FRONT");
    const std::string closed = (m_dir / "Closed.qlm").string();
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
        size_t cells;
        bool shown;
    };
    const Case cases[] = {
        {"enabled without Rect", {{"Enable", "1"}}, 0, false},
        {"two cells",
         {{"Enable", "1"},
          {"Rect", "RECT(10,10,650,250)"},
          {"Doc_0", front.c_str()},
          {"Rect_0", "RECT(0,0,320,240)"},
          {"Doc_1", back.c_str()},
          {"Rect_1", "RECT(320,0,640,240)"}},
         2,
         true},
        {"disabled", {{"Enable", "0"}}, 0, false},
        // A closed camera's cell is left out; the cells after it are shown.
        {"first camera closed", {{"Enable", "1"}, {"Doc_0", closed.c_str()}}, 1, true},
        {"path differs in case", {{"Doc_0", frontUpper.c_str()}}, 1, true},
        {"malformed second rectangle",
         {{"Doc_0", front.c_str()}, {"Rect_1", "RECT(320,0,640"}},
         1,
         true},
        // The cell is cut to the window, which stays at least a pixel wide.
        {"inverted window rectangle", {{"Rect", "RECT(1280,1024,0,0)"}}, 1, true},
    };
    for (const Case& c : cases) {
        Store(c.values);
        m_window->Reload();
        EXPECT_EQ(m_window->GetCells().size(), c.cells) << c.name;
        EXPECT_EQ(m_window->IsShown(), c.shown) << c.name;
        EXPECT_GE(m_window->GetSize().x, 1) << c.name;
        EXPECT_GE(m_window->GetSize().y, 1) << c.name;
    }
}

// The window has no task bar entry of its own, so a minimised one gets one to be brought back
// by; applying the layout brings it back too.
TEST_F(MultiView, AMinimisedWindowCanBeBroughtBack) {
    Store({{"Enable", "1"},
           {"Rect", "RECT(10,10,650,250)"},
           {"Doc_0", m_cameras[0]->GetPathName().c_str()},
           {"Rect_0", "RECT(0,0,320,240)"}});
    m_window->Reload();
    EXPECT_TRUE(m_window->GetWindowStyleFlag() & wxFRAME_NO_TASKBAR);
    m_window->OnMinimize();
    EXPECT_FALSE(m_window->GetWindowStyleFlag() & wxFRAME_NO_TASKBAR);
    wxIconizeEvent restored(m_window->GetId(), false);
    m_window->ProcessWindowEvent(restored);
    EXPECT_TRUE(m_window->GetWindowStyleFlag() & wxFRAME_NO_TASKBAR);
    m_window->OnMinimize();
    m_window->Reload();
    EXPECT_TRUE(m_window->IsShown());
    EXPECT_TRUE(m_window->GetWindowStyleFlag() & wxFRAME_NO_TASKBAR);
}

// At start-up the window does not lie over the main window: it moves beside it where the screen
// has room, and stays where it is when it covers nothing.
TEST_F(MultiView, AtStartTheWindowMovesBesideTheMainWindow) {
    Store({{"Enable", "1"},
           {"Rect", "RECT(10,10,330,250)"},
           {"Doc_0", m_cameras[0]->GetPathName().c_str()},
           {"Rect_0", "RECT(0,0,320,240)"}});
    m_window->Reload();
    wxYield();
    m_window->KeepClearOf(wxRect(900, 500, 200, 200));
    EXPECT_EQ(m_window->GetPosition(), wxPoint(10, 10));
    const wxRect mainWindow(0, 0, 500, 400);
    m_window->KeepClearOf(mainWindow);
    wxYield();
    EXPECT_FALSE(m_window->GetScreenRect().Intersects(mainWindow));
    EXPECT_EQ(m_window->GetPosition(), wxPoint(500, 10));
}

TEST_F(MultiView, AlwaysOnTopSwitchesTheStyleAndItsCheckMark) {
    EXPECT_FALSE(m_window->IsAlwaysOnTop());
    m_window->OnAlwaysOnTop();
    EXPECT_TRUE(m_window->IsAlwaysOnTop());
    EXPECT_TRUE(m_window->GetWindowStyleFlag() & wxSTAY_ON_TOP);
    m_window->OnAlwaysOnTop();
    EXPECT_FALSE(m_window->GetWindowStyleFlag() & wxSTAY_ON_TOP);
}

} // namespace
