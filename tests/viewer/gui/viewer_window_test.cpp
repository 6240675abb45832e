/*
 * Exercises the viewer's main window in-process under wxWidgets on a real X display, and starts a
 * window manager if none runs. Each test gets a freshly built document manager, template, frame
 * and new document after the program's registry key is deleted. Fixture camera servers run as
 * child Python processes. Tests set the document's server, password and rate, call OnInitialUpdate
 * to start watching, then pump events until the view's frame or failure counters move. The
 * transfer factory is a static shared by every test, so a test that replaces it puts the test
 * limits back at its end.
 */
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "support/file_text.h"
#include "support/gui_events.h"
#include "support/modal_dialog_log.h"
#include "support/num_lock.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"
#include "support/x_window_id.h"
#include "viewer/gui/main_frame.h"
#include "viewer/gui/orlendis_doc.h"
#include "viewer/gui/orlendis_view.h"
#include "viewer/gui/viewer_about_dlg.h"
#include "viewer/http_frame_transfer.h"
#include "viewer/viewer_ids.h"
#include "viewer/viewer_strings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/prntbase.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

// The process environment handed to the spawned window manager, so it inherits the display
// settings.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qm::test::RunEventsFor;
using qm::test::RunEventsUntil;

constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Orlendis";
// The limits every test's transfers get unless a test replaces them; 1024 * 1024 is the
// 1048576-byte limit that the oversized-answer case below expects in its text.
constexpr qm::TransferLimits kTestLimits{2s, 1s, 5s, 1024 * 1024};

std::string RunText(const std::vector<std::string>& command) {
    return qm::RunChildProcess(command, "", 10s).output;
}

bool HasWindowManager() {
    // The root window names a window manager only while one is running.
    return RunText({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
           std::string::npos;
}

class ViewerWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Keep-above and decorations are the window manager's business: run a real one.
        if (!HasWindowManager()) {
            char* argv[] = {const_cast<char*>("openbox"), nullptr};
            // Only the pid of a successfully spawned manager is kept; otherwise s_windowManager
            // stays -1 and the tests run without one.
            if (posix_spawnp(&s_windowManager, "openbox", nullptr, nullptr, argv, environ) == 0) {
                RunEventsUntil(HasWindowManager, 10s);
            }
        }
        qm::SetStringTableText(qm::kViewerStringTable);
        qm::SetProfileKey(kProgramKey);
        // One dispatch object for the whole suite, deleted in TearDownTestSuite.
        s_dispatch = new qm::gui::WxDispatch;
        COrlendisView::SetTransferFactory(
            [] { return std::make_unique<qm::HttpFrameTransfer>(kTestLimits); });
    }
    static void TearDownTestSuite() {
        delete s_dispatch;
        // Kills and reaps only a manager this suite started, never one that was already running.
        if (s_windowManager > 0) {
            kill(s_windowManager, SIGTERM);
            waitpid(s_windowManager, nullptr, 0);
        }
    }

    void SetUp() override {
        // Removing the stored settings makes every test open with the default position, bars and
        // topmost state.
        CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        OpenWindow(false);
    }
    void TearDown() override { CloseWindow(); }

    void OpenWindow(bool startedByNew) {
        m_manager = new wxDocManager;
        // At most one open document, so the view and document reached through the frame are the
        // only ones.
        m_manager->SetMaxDocsOpen(1);
        new wxDocTemplate(m_manager, "Orlendis Files (*.olv)", "*.olv", "", "olv",
                          "Orlendis.Document", "Orlendis Document", wxCLASSINFO(COrlendisDoc),
                          wxCLASSINFO(COrlendisView));
        m_frame = new CMainFrame(m_manager, startedByNew);
        wxTheApp->SetTopWindow(m_frame);
        m_frame->Show();
        ASSERT_TRUE(m_manager->CreateNewDocument());
        // Tests that measure, read pixels or type need the window mapped first.
        RunEventsUntil([this] { return m_frame->IsShownOnScreen(); });
    }

    void CloseWindow() {
        // Tests that already closed the window, or closed it through Exit, leave m_frame null, so
        // TearDown does nothing more.
        if (!m_frame) {
            return;
        }
        // The save question of a changed document is the framework's, not this test's.
        if (View()) {
            Doc()->Modify(false);
        }
        // Clear(true) closes every document without asking. Destroy only queues the frame for
        // deletion, which ProcessIdle carries out before the manager is deleted.
        m_manager->Clear(true);
        m_frame->Destroy();
        wxTheApp->SetTopWindow(nullptr);
        wxTheApp->ProcessIdle();
        delete m_manager;
        m_frame = nullptr;
        m_manager = nullptr;
    }

    COrlendisView* View() const { return m_frame->GetOrlendisView(); }
    COrlendisDoc* Doc() const { return View()->GetDocument(); }

    std::unique_ptr<qm::test::PeerProcess> StartServer(const std::string& password,
                                                       std::vector<std::string> options = {}) {
        std::vector<std::string> arguments = {
            "/usr/bin/python3",
            (qm::test::SourceDir() / "tests/viewer/fixtures/live_server.py").string(), password};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto server = std::make_unique<qm::test::PeerProcess>(arguments);
        EXPECT_GT(server->Port(), 0);
        return server;
    }

    void Watch(const qm::test::PeerProcess& server, const std::string& password) {
        // The port comes from the running fixture, so each test watches its own server.
        Doc()->server = "127.0.0.1:" + std::to_string(server.Port());
        Doc()->password = password;
        // Restarts watching with the document's current server, password and rate.
        View()->OnInitialUpdate();
    }

    // The colour in the picture's top left corner as the window shows it.
    wxColour ShownColour() const {
        wxWindow* canvas = View()->GetCanvas();
        wxClientDC screen(canvas);
        wxBitmap shot(8, 8);
        wxMemoryDC memory(shot);
        // Copies an 8x8 square from the canvas at (2, 2); its pixel (4, 4) read below is canvas
        // point (6, 6).
        memory.Blit(0, 0, 8, 8, &screen, 2, 2);
        // The bitmap is released from the memory DC before it is converted to an image.
        memory.SelectObject(wxNullBitmap);
        wxImage image = shot.ConvertToImage();
        return wxColour(image.GetRed(4, 4), image.GetGreen(4, 4), image.GetBlue(4, 4));
    }

    std::string StatusText() const {
        // Pane 0, where the frame count and the notes on failures appear.
        return m_frame->GetStatusBar()->GetStatusText(0).utf8_string();
    }

    static pid_t s_windowManager;
    static qm::gui::WxDispatch* s_dispatch;
    wxDocManager* m_manager = nullptr;
    CMainFrame* m_frame = nullptr;
};

// Stays -1 until a manager is spawned; TearDownTestSuite kills only a positive pid.
pid_t ViewerWindow::s_windowManager = -1;
qm::gui::WxDispatch* ViewerWindow::s_dispatch = nullptr;

TEST_F(ViewerWindow, NewDocumentFillsTheBarWithItsDefaults) {
    auto* server = dynamic_cast<wxTextCtrl*>(m_frame->FindWindow(IDC_SERVER));
    auto* camera = dynamic_cast<wxTextCtrl*>(m_frame->FindWindow(IDC_CAMERA_ID));
    ASSERT_TRUE(server && camera);
    EXPECT_EQ(server->GetValue(), "localhost");
    EXPECT_EQ(camera->GetValue(), "1");
    // A new document starts unmodified, at rate 100.
    EXPECT_EQ(Doc()->rate, 100);
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(ViewerWindow, RightPasswordDrawsEachNewFrame) {
    // A password with '+', a space and '&' matches only if its encoding reaches the server intact.
    auto server = StartServer("a+b &c");
    Watch(*server, "a+b &c");
    ASSERT_TRUE(RunEventsUntil([this] { return View()->GetFrameCount() >= 3; }));
    EXPECT_EQ(View()->GetFailureCount(), 0);
    EXPECT_TRUE(View()->HasPicture());
    View()->GetCanvas()->Update();
    wxColour shown = ShownColour();
    int strongest = std::max({shown.Red(), shown.Green(), shown.Blue()});
    int weakest = std::min({shown.Red(), shown.Green(), shown.Blue()});
    // More than 150 between the strongest and weakest channel rules out white, grey or black, so a
    // real coloured frame was drawn.
    EXPECT_GT(strongest - weakest, 150) << shown.GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_EQ(StatusText().rfind("cnt: ", 0), 0u) << StatusText();
    EXPECT_EQ(StatusText().find("failed"), std::string::npos);
}

TEST_F(ViewerWindow, WrongPasswordDrawsNothingAndCountsFailures) {
    auto server = StartServer("right");
    Watch(*server, "wrong");
    // The server answers but not with a picture, so failures rise and no frame is ever counted.
    ASSERT_TRUE(RunEventsUntil([this] { return View()->GetFailureCount() >= 3; }));
    EXPECT_EQ(View()->GetFrameCount(), 0);
    EXPECT_FALSE(View()->HasPicture());
    EXPECT_NE(StatusText().find("( The last "), std::string::npos) << StatusText();
}

TEST_F(ViewerWindow, ServerThatIsGoneShowsTheErrorText) {
    int port = 0;
    {
        // The server ends at the close of this scope, so its port is known but nobody listens on
        // it.
        auto server = StartServer("*");
        port = server->Port();
    }
    Doc()->server = "127.0.0.1:" + std::to_string(port);
    Doc()->rate = 99;
    View()->OnInitialUpdate();
    // Waiting for two failures makes the text shown that of a finished fetch, not the loading
    // note.
    ASSERT_TRUE(RunEventsUntil([this] { return View()->GetFailureCount() >= 2; }));
    EXPECT_NE(View()->GetStatusText(), qm::LoadString(IDS_LOADING));
    EXPECT_FALSE(View()->GetStatusText().empty());
}

TEST_F(ViewerWindow, FramesResumeOnceAKilledServerIsBack) {
    auto server = StartServer("*");
    int port = server->Port();
    Doc()->rate = 99;
    Watch(*server, "");
    ASSERT_TRUE(RunEventsUntil([this] { return View()->GetFrameCount() >= 1; }));

    // Killing the server while watching must clear the old picture and leave an error text.
    server.reset();
    ASSERT_TRUE(RunEventsUntil([this] { return View()->GetFailureCount() >= 2; }));
    EXPECT_FALSE(View()->HasPicture());
    EXPECT_FALSE(View()->GetStatusText().empty());

    // --port reopens the server on the same port, so the view's unchanged address reaches it
    // again.
    server = StartServer("*", {"--port", std::to_string(port)});
    ASSERT_EQ(server->Port(), port);
    ASSERT_TRUE(RunEventsUntil([this] { return View()->HasPicture(); }));
    // A success brings the failure count back to 0.
    EXPECT_EQ(View()->GetFailureCount(), 0);
}

TEST_F(ViewerWindow, ServerWithPathOrLoginIsNotAsked) {
    Doc()->rate = 99;
    for (const char* server : {"h@evil", "h/x"}) {
        Doc()->server = server;
        // A failed fetch of the previous server may still be queued: wait past it.
        int before = View()->GetFailureCount();
        View()->OnInitialUpdate();
        ASSERT_TRUE(RunEventsUntil([&] { return View()->GetFailureCount() >= before + 2; }));
        // The address is refused with the bad-server text.
        EXPECT_EQ(View()->GetStatusText(), qm::LoadString(IDS_BAD_SERVER));
    }
}

TEST_F(ViewerWindow, ClosingDuringAStalledBodyEndsAtOnce) {
    // Limits of an hour: a close that waited for the body to come or to time out would wait
    // that long.
    COrlendisView::SetTransferFactory([] {
        return std::make_unique<qm::HttpFrameTransfer>(
            qm::TransferLimits{2s, std::chrono::hours(1), std::chrono::hours(1), 1024 * 1024});
    });
    qm::test::TempDir dir;
    const fs::path requests = dir / "requests";
    auto server = StartServer("*", {"--stall", "--log", requests.string()});
    Doc()->rate = 0;
    Watch(*server, "");
    ASSERT_TRUE(RunEventsUntil([&] { return !qm::test::ReadFile(requests).empty(); }))
        << "the request reaches the server, which sends the body's first bytes and stalls";
    const auto asked = std::chrono::steady_clock::now();
    // Closing destroys the view, which must end the transfer stuck in the body.
    CloseWindow();
    // Room for a loaded machine, and still far below the transfer's hour.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 60s);
    // The factory is static, so the test limits go back for the tests that follow.
    COrlendisView::SetTransferFactory(
        [] { return std::make_unique<qm::HttpFrameTransfer>(kTestLimits); });
}

TEST_F(ViewerWindow, CameraNumberStaysWithinOneToTwenty) {
    for (int i = 0; i < 25; ++i) {
        // 25 steps from 1 would pass 20; the number stops there.
        View()->OnCameraSpin(1);
    }
    EXPECT_EQ(Doc()->cameraNumber, 20);
    auto* camera = dynamic_cast<wxTextCtrl*>(m_frame->FindWindow(IDC_CAMERA_ID));
    EXPECT_EQ(camera->GetValue(), "20");
    for (int i = 0; i < 25; ++i) {
        View()->OnCameraSpin(-1);
    }
    EXPECT_EQ(Doc()->cameraNumber, 1);
    // Spinning changes the document, which is then marked as modified.
    EXPECT_TRUE(Doc()->IsModified());
}

// The Camera ID goes down as well as up, by its arrows and by the Up and Down keys and the wheel
// over the number, within 1 to 20; the arrows hold the number shown.
TEST_F(ViewerWindow, CameraIdGoesDownAsWellAsUp) {
    auto* camera = dynamic_cast<wxTextCtrl*>(m_frame->FindWindow(IDC_CAMERA_ID));
    auto* arrows = dynamic_cast<wxSpinButton*>(m_frame->FindWindow(IDC_CAMERA_SPIN));
    ASSERT_TRUE(camera && arrows);
    // Sends an event straight to the camera edit's handler, as if the edit had produced it.
    auto toCamera = [camera](wxEvent& event) {
        event.SetEventObject(camera);
        camera->GetEventHandler()->ProcessEvent(event);
    };
    struct Way {
        const char* name;
        std::function<void(int delta)> step;
    };
    const Way ways[] = {
        // What GTK does for a click on an arrow, and for the keys and the wheel over them.
        {"arrows",
         [&](int delta) {
             gtk_spin_button_spin(GTK_SPIN_BUTTON(arrows->GetHandle()),
                                  delta > 0 ? GTK_SPIN_STEP_FORWARD : GTK_SPIN_STEP_BACKWARD, 1);
         }},
        {"keys",
         [&](int delta) {
             wxKeyEvent key(wxEVT_KEY_DOWN);
             key.m_keyCode = delta > 0 ? WXK_UP : WXK_DOWN;
             toCamera(key);
         }},
        {"wheel",
         [&](int delta) {
             wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
             // One notch per step: a rotation of 120 with a wheel delta of 120.
             wheel.m_wheelRotation = delta * 120;
             wheel.m_wheelDelta = 120;
             toCamera(wheel);
         }},
    };
    // Each way starts at 1. Three steps up give 4, and five steps down would give -1 but stop at
    // 1, which the arrows then show too.
    for (const Way& way : ways) {
        for (int i = 0; i < 3; ++i) {
            way.step(1);
        }
        EXPECT_EQ(Doc()->cameraNumber, 4) << way.name;
        EXPECT_EQ(camera->GetValue(), "4") << way.name;
        for (int i = 0; i < 5; ++i) {
            way.step(-1);
        }
        EXPECT_EQ(Doc()->cameraNumber, 1) << way.name;
        EXPECT_EQ(camera->GetValue(), "1") << way.name;
        EXPECT_EQ(arrows->GetValue(), 1) << way.name;
    }
    // Up past the top with the arrows, then a wheel step up must leave 20, and a key step down
    // must give 19 in both the document and the arrows.
    for (int i = 0; i < 25; ++i) {
        ways[0].step(1);
    }
    EXPECT_EQ(Doc()->cameraNumber, 20);
    ways[2].step(1);
    EXPECT_EQ(camera->GetValue(), "20");
    ways[1].step(-1);
    EXPECT_EQ(Doc()->cameraNumber, 19);
    EXPECT_EQ(arrows->GetValue(), 19);
}

// Typed keys go to the window that has the display's keyboard focus, which the window manager
// gives the frame once it is raised: the keys are typed only then. (Another program's window may
// take that focus at any time, so the test command runs this test alone.)
TEST_F(ViewerWindow, TypedTGoesIntoTheEditsAndTogglesOnTopElsewhere) {
    auto* server = dynamic_cast<wxTextCtrl*>(m_frame->FindWindow(IDC_SERVER));
    m_frame->Raise();
    server->SetFocus();
    server->SetInsertionPointEnd();
    // The simulated key goes to the focused window of the active frame, so typing waits for both.
    ASSERT_TRUE(
        RunEventsUntil([&] { return m_frame->IsActive() && wxWindow::FindFocus() == server; }));
    wxUIActionSimulator keys;
    // In the edit, 't' is plain text, and topmost stays off.
    keys.Char('t');
    EXPECT_TRUE(RunEventsUntil([&] { return server->GetValue() == "localhostt"; }));
    EXPECT_EQ(server->GetValue(), "localhostt");
    EXPECT_FALSE(m_frame->IsTopmost());

    View()->GetCanvas()->SetFocus();
    ASSERT_TRUE(RunEventsUntil(
        [&] { return m_frame->IsActive() && wxWindow::FindFocus() == View()->GetCanvas(); }));
    // On the canvas, the same key toggles the frame's keep-above state.
    keys.Char('t');
    EXPECT_TRUE(RunEventsUntil([&] { return m_frame->IsTopmost(); }));
}

TEST_F(ViewerWindow, WindowLooksArePersistedAndRestored) {
    // Topmost on, then the menu and title bar toggled off; the registry reads below show that
    // closing wrote these settings.
    m_frame->SetTopmost(true);
    wxCommandEvent menu(wxEVT_MENU, ID_VIEW_MENU);
    m_frame->ProcessWindowEvent(menu);
    wxCommandEvent title(wxEVT_MENU, ID_VIEW_TITLEBAR);
    m_frame->ProcessWindowEvent(title);
    RECT before = m_frame->GetNormalRect();
    CloseWindow();

    CRegistry program(kProgramKey, HKEY_CURRENT_USER);
    bool flag = true;
    // flag changes only when a value is read, so each check needs both a successful read and the
    // expected stored value.
    EXPECT_TRUE(program.ReadBool("Topmost", flag) && flag);
    EXPECT_TRUE(program.ReadBool("ShowMenu", flag) && !flag);
    EXPECT_TRUE(program.ReadBool("ShowTitle", flag) && !flag);

    OpenWindow(false);
    EXPECT_TRUE(m_frame->IsTopmost());
    const std::string xid = qm::test::XWindowIdOf(*m_frame);
    // The keep-above state reaches the X server through the window manager, so xprop is polled for
    // up to 60 s.
    EXPECT_TRUE(RunEventsUntil(
        [&] {
            return RunText({"xprop", "-id", xid, "_NET_WM_STATE"}).find("_NET_WM_STATE_ABOVE") !=
                   std::string::npos;
        },
        60s));
    EXPECT_FALSE(m_frame->HasTitle());
    EXPECT_EQ(m_frame->GetMenuBar(), nullptr);
    RECT after = m_frame->GetNormalRect();
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(ViewerWindow, WindowStartedByNewStandsTwentyPixelsOff) {
    CloseWindow();
    // A stored window of 640 by 540 at (100, 100).
    RECT stored{100, 100, 740, 640};
    CRegistry program(HKEY_CURRENT_USER);
    program.Create(kProgramKey);
    program.WriteBinary("Position", &stored, sizeof stored);
    OpenWindow(true);
    // A window started by New is placed 20 pixels right and down from the stored position, at
    // (120, 120), with the stored width. The window manager may take a while to move it there.
    RunEventsUntil([this] { return m_frame->GetNormalRect().left == 120; }, 60s);
    RECT placed = m_frame->GetNormalRect();
    EXPECT_EQ(placed.left, 120);
    EXPECT_EQ(placed.top, 120);
    EXPECT_EQ(placed.right - placed.left, 640);
}

TEST_F(ViewerWindow, TogglesKeepThePictureSize) {
    int width = 0;
    int height = 0;
    float zoom = 0;
    View()->GetZoomAndClientSize(zoom, width, height);
    // Each toggle is applied twice, hiding and then showing, and after each one the picture's
    // client size must be unchanged.
    for (int command : {ID_VIEW_STATUS_BAR, ID_VIEW_TOOLBAR, ID_VIEW_MENU, ID_VIEW_STATUS_BAR,
                        ID_VIEW_TOOLBAR, ID_VIEW_MENU}) {
        wxCommandEvent toggle(wxEVT_MENU, command);
        m_frame->ProcessWindowEvent(toggle);
        // Runs pending events once so the layout follows the toggle.
        RunEventsFor(0s);
        int nowWidth = 0;
        int nowHeight = 0;
        View()->GetZoomAndClientSize(zoom, nowWidth, nowHeight);
        EXPECT_EQ(nowWidth, width) << command;
        EXPECT_EQ(nowHeight, height) << command;
    }
}

TEST_F(ViewerWindow, HalfSizeFitsTheWindowToThePicture) {
    auto server = StartServer("*");
    Watch(*server, "");
    ASSERT_TRUE(RunEventsUntil([this] { return View()->GetFrameCount() >= 1; }));
    wxCommandEvent half(wxEVT_MENU, ID_ZOOM_50);
    m_frame->ProcessWindowEvent(half);
    // Waiting for three more frames leaves time for the resize that follows the zoom command.
    int start = View()->GetFrameCount();
    ASSERT_TRUE(RunEventsUntil([&] { return View()->GetFrameCount() >= start + 3; }));
    wxSize client = View()->GetCanvas()->GetClientSize();
    // At half size the canvas is expected to be exactly 320 by 240.
    EXPECT_EQ(client, wxSize(320, 240));
}

TEST_F(ViewerWindow, SavedFileIsPrivateAndDamagedFilesAreRefused) {
    qm::test::TempDir folder;
    fs::path file = folder / "camera.olv";
    // A file that already exists with every permission bit set, so the check below shows that
    // saving narrows it to 0600 instead of keeping the old bits.
    std::ofstream(file) << "wide";
    fs::permissions(file, fs::perms::all);
    Doc()->password = "secret-password";
    ASSERT_TRUE(Doc()->OnSaveDocument(file.string()));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The password must not appear in the file as plain text.
    EXPECT_EQ(bytes.find("secret-password"), std::string::npos);

    fs::path damaged = folder / "damaged.olv";
    // Bytes that are not a valid document must be refused.
    std::ofstream(damaged, std::ios::binary) << std::string("\xFF\xFF\xFF\x00\x00\x01\x00", 7);
    // Silences the error that the failed open logs.
    wxLogNull quiet;
    EXPECT_FALSE(Doc()->OnOpenDocument(damaged.string()));
    EXPECT_TRUE(Doc()->OnOpenDocument(file.string()));
    // After the refused file, the saved one still opens and gives the password back.
    EXPECT_EQ(Doc()->password, "secret-password");
}

TEST_F(ViewerWindow, PrintedPageShowsThePicture) {
    auto server = StartServer("*");
    Doc()->rate = 0;
    Watch(*server, "");
    ASSERT_TRUE(RunEventsUntil([this] { return View()->HasPicture(); }));

    // The printout is driven by hand on a 400 by 300 bitmap at 96 dpi for both screen and printer,
    // so no printer is needed.
    std::unique_ptr<wxPrintout> printout(View()->OnCreatePrintout());
    wxBitmap page(400, 300);
    wxMemoryDC dc(page);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout->SetDC(&dc);
    printout->SetPageSizePixels(400, 300);
    printout->SetPaperRectPixels(wxRect(0, 0, 400, 300));
    printout->SetPPIScreen(96, 96);
    printout->SetPPIPrinter(96, 96);
    ASSERT_TRUE(printout->OnPrintPage(1));
    // There is only one page.
    EXPECT_FALSE(printout->OnPrintPage(2));
    dc.SelectObject(wxNullBitmap);

    wxImage printed = page.ConvertToImage();
    // The server's frames are plain red, green, blue or yellow in that corner: a coloured pixel
    // is the picture, not the page's white or a status text's grey.
    const int red = printed.GetRed(6, 6), green = printed.GetGreen(6, 6);
    const int blue = printed.GetBlue(6, 6);
    EXPECT_GT(std::max({red, green, blue}) - std::min({red, green, blue}), 100)
        << red << "," << green << "," << blue;
}

TEST_F(ViewerWindow, AboutNamesTheViewerAndHoldsTheConnectionHelp) {
    CViewerAboutDlg about(m_frame);
    EXPECT_EQ(about.GetTitle(), "About Orlendis");
    auto* help = dynamic_cast<wxStaticText*>(about.FindWindow(IDC_HELP_TEXT));
    ASSERT_TRUE(help);
    // Four paragraphs, wrapped to the dialog's width.
    EXPECT_GE(help->GetLabel().Freq('\n'), 6);
    bool versionShown = false;
    for (wxWindow* child : about.GetChildren()) {
        // Some child of the dialog, of any type, must carry the version label.
        versionShown = versionShown || child->GetLabel() == "Orlendis Version 1.0";
    }
    EXPECT_TRUE(versionShown);
}

// What keeps the picture away is said in the view in words of its own, and a failing server is
// asked again at the slider's pace, but not more than once a second.
TEST_F(ViewerWindow, FaultsAreToldAndAFailingServerIsAskedAtTheSlidersPace) {
    int gonePort = 0;
    {
        auto gone = StartServer("*");
        gonePort = gone->Port();
    }
    auto locked = StartServer("right");
    auto large = StartServer("*", {"--oversized", "3000000"});
    auto silent = StartServer("*");
    // A stopped process cannot answer, so requests to it run into the time limit; the SIGCONT at
    // the end resumes it.
    kill(silent->Pid(), SIGSTOP);
    auto good = StartServer("*");
    // Sent by the server as its reason, and expected back word for word as the view's text.
    const std::string reason =
        "Downloading... No picture from the camera. It is tried again in 38 s.";
    auto failingCamera = StartServer("*", {"--status", "404", "--reason", reason});
    auto noCamera = StartServer("*", {"--status", "404"});
    const std::string host = "127.0.0.1";
    auto address = [&](const qm::test::PeerProcess& server) {
        return host + ":" + std::to_string(server.Port());
    };
    struct Case {
        std::string server;
        std::string password;
        int rate;
        std::string text; // empty: pictures arrive
        // The delay until the next request that the view reports after this case.
        int delayMs;
    };
    // Failures never come sooner than 1000 ms. Rate 95 waits 500 ms after a picture but 1000 after
    // a failure, and rate 100 waits 50 after a picture and 1000 after a failure. A failure at rate
    // 50 waits 5000, and one at rate 0 waits 10000.
    const Case cases[] = {
        {host + ":" + std::to_string(gonePort), "", 100,
         qm::FormatString(IDS_NOTHING_ANSWERS, host.c_str(), std::to_string(gonePort).c_str()),
         1000},
        {address(*locked), "wrong", 50, qm::LoadString(IDS_NOT_A_PICTURE), 5000},
        {address(*large), "", 95, "The answer is larger than the limit of 1048576 bytes.", 1000},
        {address(*silent), "", 0,
         qm::FormatString(IDS_NO_ANSWER_IN_TIME, host.c_str(),
                          std::to_string(silent->Port()).c_str()),
         10000},
        {address(*failingCamera), "", 100, reason, 1000},
        {address(*noCamera), "", 100, qm::FormatString(IDS_NO_SUCH_CAMERA, 1), 1000},
        {address(*good), "", 100, "", 50},
        {address(*good), "", 95, "", 500},
    };
    for (const Case& c : cases) {
        Doc()->server = c.server;
        Doc()->password = c.password;
        Doc()->rate = c.rate;
        // The counts are taken before the restart, so only a new picture or failure from this case
        // ends the wait.
        const int frames = View()->GetFrameCount();
        const int failures = View()->GetFailureCount();
        View()->OnInitialUpdate();
        if (c.text.empty()) {
            ASSERT_TRUE(RunEventsUntil([&] { return View()->GetFrameCount() > frames; }))
                << c.server;
        } else {
            ASSERT_TRUE(RunEventsUntil([&] { return View()->GetFailureCount() > failures; }))
                << c.server;
            EXPECT_EQ(View()->GetStatusText(), c.text);
            EXPECT_FALSE(View()->HasPicture());
        }
        EXPECT_EQ(View()->GetNextFetchDelayMs(), c.delayMs) << c.server << " " << c.text;
    }
    kill(silent->Pid(), SIGCONT);
}

// Every item of the window's menus and every tool of its bar is greyed or does something to be
// seen: a window opens, a program starts, a setting of the window changes.
TEST_F(ViewerWindow, EveryMenuItemAndToolIsGreyedOrDoesSomething) {
    qm::test::TempDir programs;
    const std::string started = (programs / "started").string();
    const std::string program = (programs / "viewer").string();
    // A shell script that appends its first argument to the started file; when that file grows, a
    // new window was launched.
    std::ofstream(program) << "#!/bin/sh\necho \"$1\" >> '" << started << "'\n";
    // owner_all includes the execute bit the script needs.
    fs::permissions(program, fs::perms::owner_all);
    CMainFrame::SetNewWindowProgram(program);
    // Records the titles of modal dialogs shown, so a command that opens a dialog counts as
    // visible.
    qm::test::ModalDialogLog dialogs;
    // Free size, so that each Size item changes the zoom.
    m_frame->SetSize(m_frame->GetSize() + wxSize(10, 0));
    RunEventsUntil([this] { return View()->GetZoom() == 0; }, 5s);

    struct Seen {
        size_t dialogs;
        size_t started;
        std::set<wxWindow*> windows;
        bool title, menu, toolBar, statusBar, topmost;
        float zoom;
        // Compares every field at once, so any visible change makes two looks unequal.
        auto Tie() const {
            return std::tie(dialogs, started, windows, title, menu, toolBar, statusBar, topmost,
                            zoom);
        }
    };
    // The top-level windows that exist before the walk; only windows beyond these count as opened
    // by a command.
    const std::set<wxWindow*> baseline(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    auto look = [&] {
        std::set<wxWindow*> windows;
        for (wxWindow* window : wxTopLevelWindows) {
            if (!baseline.count(window)) {
                windows.insert(window);
            }
        }
        return Seen{dialogs.titles.size(),
                    qm::test::ReadFile(started).size(),
                    windows,
                    m_frame->HasTitle(),
                    m_frame->GetMenuBar() != nullptr,
                    m_frame->GetToolBar()->IsShown(),
                    m_frame->GetStatusBar()->IsShown(),
                    m_frame->IsTopmost(),
                    View()->GetZoom()};
    };
    // The window as the walk found it: its bars, menu, caption and free size back.
    auto restore = [&](const Seen& start) {
        // Walks a copy, because closing windows may change wxTopLevelWindows.
        for (wxWindow* window :
             std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end())) {
            if (!baseline.count(window)) {
                window->Close(true);
            }
        }
        const Seen now = look();
        // Each setting that differs from the start is toggled once more to flip it back.
        const std::pair<bool, int> toggles[] = {
            {now.menu != start.menu, ID_VIEW_MENU},
            {now.title != start.title, ID_VIEW_TITLEBAR},
            {now.toolBar != start.toolBar, ID_VIEW_TOOLBAR},
            {now.statusBar != start.statusBar, ID_VIEW_STATUS_BAR},
            {now.topmost != start.topmost, ID_ALWAYS_ON_TOP}};
        for (const auto& [changed, id] : toggles) {
            if (changed) {
                wxCommandEvent toggle(wxEVT_MENU, id);
                m_frame->ProcessWindowEvent(toggle);
            }
        }
        // A Size item fixes the zoom; widening the frame by 10 pixels frees it again.
        if (View()->GetZoom() != 0) {
            m_frame->SetSize(m_frame->GetSize() + wxSize(10, 0));
            RunEventsUntil([this] { return View()->GetZoom() == 0; }, 5s);
        }
        RunEventsFor(0s);
    };

    struct Control {
        std::string where;
        int id;
        wxMenu* menu;
    };
    std::vector<Control> controls;
    wxToolBar* tools = m_frame->GetToolBar();
    for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        if (!tool->IsSeparator()) {
            controls.push_back({"tool " + std::to_string(tool->GetId()), tool->GetId(), nullptr});
        }
    }
    std::function<void(wxMenu*, const std::string&)> add = [&](wxMenu* menu,
                                                               const std::string& where) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            const std::string path = where + "/" + item->GetItemLabelText().utf8_string();
            if (item->IsSubMenu()) {
                // Submenus are walked recursively, and their labels are joined by '/' into the
                // path used in failure messages.
                add(item->GetSubMenu(), path);
            } else if (!item->IsSeparator()) {
                controls.push_back({path, item->GetId(), menu});
            }
        }
    };
    wxMenuBar* bar = m_frame->GetMenuBar();
    std::vector<std::string> menus;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        menus.push_back(bar->GetMenuLabelText(i).utf8_string());
        add(bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string());
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"File", "View", "Size", "Help"}));

    const Seen start = look();
    int used = 0;
    for (const Control& control : controls) {
        // Exit is left for the end, because it closes the window.
        if (control.id == wxID_EXIT) {
            continue;
        }
        bool enabled = false;
        if (control.menu) {
            // Runs the update-UI handlers first, so the enabled state matches the window's current
            // state.
            bar->UpdateMenus();
            enabled = control.menu->IsEnabled(control.id);
        } else {
            tools->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
            enabled = tools->GetToolEnabled(control.id);
        }
        // Greyed items pass as they are.
        if (!enabled) {
            continue;
        }
        ++used;
        const Seen before = look();
        wxCommandEvent command(wxEVT_MENU, control.id);
        // The event comes from the menu or the toolbar, as a click would send it.
        command.SetEventObject(control.menu ? static_cast<wxObject*>(control.menu) : tools);
        EXPECT_TRUE(m_frame->ProcessWindowEvent(command)) << control.where;
        // Any change in dialogs, started programs, new windows, bars, caption, topmost or zoom
        // within 60 s counts.
        EXPECT_TRUE(RunEventsUntil([&] { return look().Tie() != before.Tie(); }, 60s))
            << control.where << " did nothing to be seen";
        // Returns to the starting look, so the next command is judged from the same state.
        restore(start);
    }
    // At least 20 enabled commands must have been tried, so an empty or mostly greyed walk fails.
    EXPECT_GE(used, 20);
    // Clears the static program so that later tests do not launch the script.
    CMainFrame::SetNewWindowProgram({});

    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    // The weak reference becomes null once the frame is destroyed.
    wxWeakRef<CMainFrame> frame(m_frame);
    m_frame->ProcessWindowEvent(exit);
    RunEventsUntil([&] { return !frame; }, 60s);
    EXPECT_FALSE(frame) << "Exit closed the window";
    // With the frame gone, the fixture's pointers are cleared, so TearDown's CloseWindow returns
    // at once.
    if (!frame) {
        m_frame = nullptr;
        delete m_manager;
        m_manager = nullptr;
        wxTheApp->SetTopWindow(nullptr);
    }
}

// The status bar shows the lock keys that are on.
TEST_F(ViewerWindow, LockKeyPanesFollowTheKeyboard) {
    qm::test::ExpectPaneFollowsNumLock([&] {
        // Idle processing runs the update that refreshes the lock-key panes before pane 2 is read.
        wxTheApp->ProcessIdle();
        return m_frame->GetStatusBar()->GetStatusText(2).utf8_string();
    });
}

} // namespace
