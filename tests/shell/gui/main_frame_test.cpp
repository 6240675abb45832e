/*
 * Tests the main frame's tray handling, password lock, status bar panes, menus, stored settings
 * and closing, each on a frame built by MakeFrame. SetUp first clears the shared settings key.
 * MakeFrame installs a password prompt that answers from m_answers, counts each call and records
 * whether it was told of a wrong entry, and MenuRecordingTray records the item count of any menu
 * it is asked to show. UploadAt and CancelledPromptDocument stand in for upload jobs and save
 * prompts. TearDown deletes any frame still held in m_frame, so a test that closes or deletes the
 * frame itself must set m_frame to null.
 */
#include "engine/action_transports.h"
#include "engine/command_ids.h"
#include "engine/gui/capture_wnd.h"
#include "engine/manual_page.h"
#include "engine/quillmere_doc.h"
#include "engine/status_text.h"
#include "netservices/ftp_uploader.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/frame_combo_box.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/password_dlg.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/shell_ids.h"
#include "support/fake_program.h"
#include "support/find_window.h"
#include "support/gui_events.h"
#include "support/num_lock.h"
#include "support/program_process.h"
#include "support/recording_tray.h"
#include "support/scoped_program_services.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// The notification area, which also counts the items of the menu it was asked to show.
class MenuRecordingTray : public qm::test::RecordingTray<CTrayMenuHost> {
public:
    void PopupMenu(wxMenu& menu) override {
        // The menu is counted instead of shown, so nothing blocks the test.
        shownItems = static_cast<int>(menu.GetMenuItemCount());
    }
    // -1 means no menu was asked for.
    int shownItems = -1;
};

class MainFrame : public testing::Test {
protected:
    // Tests that run in one process share the settings store: a password left by one would lock
    // the next one's frame.
    void SetUp() override {
        CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
    }
    void TearDown() override {
        if (m_frame) {
            // A test that leaves m_frame set hands the frame to this delete.
            delete m_frame;
        }
    }

    void MakeFrame() {
        auto tray = std::make_unique<MenuRecordingTray>();
        m_tray = tray.get();
        m_frame = new CMainFrame(&m_manager, std::move(tray));
        // A prompt run by the frame counts itself, records the wrong-entry flag and runs
        // m_duringPrompt if one is set. It then cancels once m_answers is empty, or else enters
        // the next answer and reports OK. For example, answers {"gate 7", "Gate 7"} give two
        // prompts with flags false and then true.
        m_frame->SetPasswordPrompt([this](std::string& entered, bool afterWrongEntry) {
            ++m_prompts;
            m_toldWrong.push_back(afterWrongEntry);
            if (m_duringPrompt) {
                m_duringPrompt();
            }
            if (m_answers.empty()) {
                return static_cast<int>(wxID_CANCEL);
            }
            entered = m_answers.front();
            m_answers.pop_front();
            return static_cast<int>(wxID_OK);
        });
    }

    std::string UploadPane() const {
        // Status bar field 1 is the upload pane.
        return m_frame->GetStatusBar()->GetStatusText(1).utf8_string();
    }

    CRegistry m_key{HKEY_CURRENT_USER};
    wxDocManager m_manager;
    CMainFrame* m_frame = nullptr;
    MenuRecordingTray* m_tray = nullptr;
    std::deque<std::string> m_answers;
    std::function<void()> m_duringPrompt;
    int m_prompts = 0;
    std::vector<bool> m_toldWrong;
};

TEST_F(MainFrame, WithoutPasswordTheTrayDoubleClickShowsTheHiddenFrameAtOnce) {
    MakeFrame();
    // Hiding the frame marks it as away, and with no password stored the double click shows it
    // again without any prompt.
    m_frame->Show(false);
    EXPECT_TRUE(m_frame->IsAway());
    m_frame->OnTrayNotify(kTrayIconId, kTrayDoubleClick);
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_FALSE(m_frame->IsAway());
    EXPECT_EQ(m_prompts, 0);
}

TEST_F(MainFrame, PasswordIsAskedUntilRightAndCancelLeavesTheFrameHiddenAndLocked) {
    // The stored value is in plain form, and the end of the test checks that the word is no longer
    // in it.
    m_key.WriteString("Password", "plain:Gate 7");
    MakeFrame();
    EXPECT_TRUE(m_frame->IsLocked()) << "a password guards the frame from the start";

    // The first answer differs only in case, so it is wrong and the second prompt must be told so.
    m_answers = {"gate 7", "Gate 7"};
    m_frame->OnRestore();
    EXPECT_EQ(m_prompts, 2);
    EXPECT_EQ(m_toldWrong, (std::vector<bool>{false, true})) << "the second prompt tells why";
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_FALSE(m_frame->IsLocked());

    // Hidden without ever being minimised: the frame locks all the same.
    m_frame->Show(false);
    // No answers means the prompt cancels, so the frame stays hidden and locked.
    m_answers = {};
    m_frame->OnTrayNotify(kTrayIconId, kTrayDoubleClick);
    EXPECT_EQ(m_prompts, 3);
    EXPECT_FALSE(m_frame->IsShown());
    EXPECT_TRUE(m_frame->IsLocked());

    // The right-button menu is out of reach while locked: the password comes first.
    m_frame->OnTrayNotify(kTrayIconId, kTrayRightButtonDown);
    EXPECT_EQ(m_prompts, 4);
    // Still -1, so the tray menu was never popped up.
    EXPECT_EQ(m_tray->shownItems, -1);
    EXPECT_EQ(m_key.ReadString("Password").find("Gate"), std::string::npos)
        << "the stored form became a hash";
}

TEST_F(MainFrame, ASecondRequestDuringThePromptAsksNothingMore) {
    m_key.WriteString("Password", "plain:Gate 7");
    MakeFrame();
    m_answers = {"Gate 7"};
    // The hook clears itself first, so the nested request cannot fire it again. The nested double
    // click comes while the prompt runs and must not open a second one, so the count stays at 1.
    m_duringPrompt = [this] {
        m_duringPrompt = nullptr;
        EXPECT_TRUE(m_frame->IsPasswordPromptRunning());
        m_frame->OnTrayNotify(kTrayIconId, kTrayDoubleClick);
    };
    m_frame->OnRestore();
    EXPECT_EQ(m_prompts, 1);
    EXPECT_TRUE(m_frame->IsShown());
}

// The password dialog itself, worked by its own events: OK on a wrong password brings it back
// saying so, Escape cancels it as Cancel would (the frame stays hidden and locked), and the next
// prompt starts without the word.
TEST_F(MainFrame, ThePasswordDialogTellsAWrongPasswordAndEscapeCancelsIt) {
    m_key.WriteString("Password", "plain:Gate 7");
    MakeFrame();
    // An empty prompt function removes the fixture's answerer, so the frame's own CPasswordDlg
    // runs modally.
    m_frame->SetPasswordPrompt({});
    std::vector<std::string> seen;
    // Each step runs on the password dialog once it is modal again: a step that ends one run
    // comes before the next run starts.
    std::deque<std::function<void(CPasswordDlg&)>> steps;
    // Every 20 ms the timer looks for a modal password dialog and runs at most one step on it. It
    // returns right after a step, so the next step waits for the dialog's next modal run.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CPasswordDlg*>(window);
            if (dialog && dialog->IsModal() && !steps.empty()) {
                const auto step = steps.front();
                steps.pop_front();
                step(*dialog);
                return;
            }
        }
    });
    poll.Start(20);
    auto typeAndPressOk = [&](CPasswordDlg& dialog, const char* text) {
        // Each step first records whether the dialog shows the wrong-entry notice, then types into
        // the text field and sends the OK button's click event.
        seen.push_back(dialog.TellsWrongEntry() ? "told wrong" : "plain");
        qm::test::FindTextField(&dialog)->SetValue(text);
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(click);
    };
    auto pressEscape = [&](CPasswordDlg& dialog) {
        seen.push_back(dialog.TellsWrongEntry() ? "told wrong" : "plain");
        // When QM_SCREENSHOT_DIR is set, half a second of events lets the dialog draw before the
        // whole screen is captured.
        if (const char* folder = std::getenv("QM_SCREENSHOT_DIR")) {
            qm::test::RunEventsFor(std::chrono::milliseconds(500));
            qm::RunChildProcess(
                {"import", "-window", "root", std::string(folder) + "/password_wrong_entry.png"},
                "", std::chrono::seconds(30));
        }
        // Escape is sent as a char hook event to the dialog's handler, the route by which a dialog
        // turns Escape into Cancel.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(qm::test::FindTextField(&dialog));
        dialog.GetEventHandler()->ProcessEvent(escape);
    };

    // The wrong word first and then Escape, so the dialog is seen plain and then with the notice.
    steps = {[&](CPasswordDlg& dialog) { typeAndPressOk(dialog, "gate 7"); }, pressEscape};
    m_frame->OnRestore();
    EXPECT_EQ(seen, (std::vector<std::string>{"plain", "told wrong"}));
    EXPECT_FALSE(m_frame->IsShown()) << "Escape cancels";
    EXPECT_TRUE(m_frame->IsLocked());

    seen.clear();
    steps = {[&](CPasswordDlg& dialog) { typeAndPressOk(dialog, "Gate 7"); }};
    m_frame->OnRestore();
    EXPECT_EQ(seen, std::vector<std::string>{"plain"}) << "a new prompt starts afresh";
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_FALSE(m_frame->IsLocked());
}

// SIGINT or SIGTERM closes the frame from inside the dialog's own loop; the dialog is the frame's
// child, so the close must wait for the prompt to end rather than delete the dialog under it.
TEST_F(MainFrame, AProgramCloseDuringThePasswordDialogEndsThePromptThenClosesTheFrame) {
    m_key.WriteString("Password", "plain:Gate 7");
    MakeFrame();
    m_frame->SetPasswordPrompt({});
    wxWeakRef<CMainFrame> frame(m_frame);
    // The close is queued, so it runs from inside the password dialog's modal loop.
    wxTheApp->CallAfter([this] { m_frame->Close(); });
    m_frame->OnRestore();
    ASSERT_TRUE(frame) << "the frame outlives its own prompt";
    EXPECT_FALSE(frame->IsShown());
    // Pending events and then idle processing let the deferred destruction of the frame run.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(frame) << "the close went on once the prompt had ended";
    // m_frame is cleared only when the frame is really gone, so TearDown never deletes it a second
    // time.
    if (!frame) {
        m_frame = nullptr;
    }
}

TEST_F(MainFrame, TrayMenuListsEveryCameraNewestFirstAndOnlyTheFirstNineSwitch) {
    MakeFrame();
    m_frame->Show();
    std::vector<std::unique_ptr<CQuillmereDoc>> cameras;
    for (int i = 1; i <= 10; ++i) {
        cameras.push_back(std::make_unique<CQuillmereDoc>());
        cameras.back()->SetTitle("Cam" + std::to_string(i));
    }
    // A running first camera makes its item read "Stop" instead of "Start".
    cameras[0]->m_actionHandler.SetRunning(TRUE);
    // The first camera's window has an open source, so its item can be used.
    CCaptureWnd window(m_frame);
    // Giving the first camera's capture window the test pattern as its source makes that camera's
    // item usable.
    cameras[0]->SetDefaults();
    cameras[0]->Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_pDoc = cameras[0].get(); });
    window.SetConfig(*cameras[0]);
    ASSERT_TRUE(window.SetSource("Test Pattern", 1));

    std::unique_ptr<wxMenu> menu = m_frame->MakeTrayMenu();
    // There are ten camera items, newest first with ids ID_START_STOP_DOCUMENT + 9 down to + 0,
    // then three more, of which the last two are restore and exit.
    ASSERT_EQ(menu->GetMenuItemCount(), 13u);
    const wxMenuItemList& items = menu->GetMenuItems();
    auto item = [&](size_t index) { return items[index]; };
    EXPECT_EQ(item(0)->GetId(), ID_START_STOP_DOCUMENT + 9);
    EXPECT_EQ(item(0)->GetItemLabelText().utf8_string(), "Start Cam10");
    EXPECT_FALSE(item(0)->IsEnabled()) << "the tenth camera cannot be switched";
    EXPECT_EQ(item(9)->GetId(), ID_START_STOP_DOCUMENT);
    EXPECT_EQ(item(9)->GetItemLabelText().utf8_string(), "Stop Cam1");
    EXPECT_TRUE(item(9)->IsEnabled());
    // Item 8 is the second camera, which has no open source.
    EXPECT_FALSE(item(8)->IsEnabled()) << "a camera without an open source waits";
    EXPECT_EQ(item(11)->GetId(), ID_TRAY_RESTORE);
    EXPECT_EQ(item(12)->GetId(), wxID_EXIT);

    m_frame->OnTrayNotify(kTrayIconId, kTrayRightButtonDown);
    EXPECT_EQ(m_tray->shownItems, 13);
    // Offset 0 is the first camera, which is running, so the command stops it.
    m_frame->OnStartStopDocument(ID_START_STOP_DOCUMENT);
    EXPECT_FALSE(cameras[0]->m_actionHandler.IsRunning());
    window.ReleaseSource();
}

TEST_F(MainFrame, CheckTimerShowsWhetherACameraRunsAndTakesItsPeriodOnce) {
    // A stored delay of 0 gives the 10000 ms default, and a stored 1 later gives 1000 ms.
    m_key.WriteDword("DocumentCheckDelay", 0);
    MakeFrame();
    EXPECT_EQ(m_frame->GetCheckPeriodMs(), 10000) << "0 gives the default";
    CQuillmereDoc camera;
    camera.SetDefaults();
    m_frame->OnCheckTimer();
    // No camera is running, so the tray icon shows passive.
    EXPECT_EQ(m_frame->GetTrayIcon().GetState(), CTrayIcon::kPassive);
    camera.m_actionHandler.SetRunning(TRUE);
    m_frame->OnCheckTimer();
    EXPECT_EQ(m_frame->GetTrayIcon().GetState(), CTrayIcon::kActive);
    EXPECT_EQ(m_tray->calls.back(), "modify 143");
    camera.m_actionHandler.SetRunning(FALSE);

    m_key.WriteDword("DocumentCheckDelay", 1);
    // The period is read only when a frame is built, so a second frame is made to read the new
    // value, and the first is kept to be deleted.
    CMainFrame* first = m_frame;
    MakeFrame();
    EXPECT_EQ(m_frame->GetCheckPeriodMs(), 1000);
    delete first;
}

TEST_F(MainFrame, UploadPaneFollowsOpenCamerasOnlyAndIgnoresAClosedCamerasPost) {
    MakeFrame();
    auto camera = std::make_unique<CQuillmereDoc>();
    camera->SetDefaults();
    // With upload off the pane says so, and a post for camera 0 puts back the default upload text.
    m_frame->ShowUploadStatus(reinterpret_cast<WPARAM>(camera.get()), 0);
    EXPECT_EQ(UploadPane(), "File upload disabled.");
    m_frame->ShowUploadStatus(0, 0);
    EXPECT_EQ(UploadPane(), qm::LoadString(IDS_UPLOAD_STATUS));
    camera->Records().Edit(
        [&](CCameraRecordSet& records) { records.m_uploadSettings.m_uploadOn = TRUE; });
    m_frame->ShowUploadStatus(reinterpret_cast<WPARAM>(camera.get()), 0);
    // Upload is on but no job exists yet, so the default text stays.
    EXPECT_EQ(UploadPane(), qm::LoadString(IDS_UPLOAD_STATUS)) << "no upload job yet";

    // The pointer of a camera that no longer exists must leave the upload pane as it was, while
    // field 0 gets unrelated text.
    const WPARAM closed = reinterpret_cast<WPARAM>(camera.get());
    camera.reset();
    m_frame->SetStatusText("kept");
    m_frame->ShowUploadStatus(closed, 0);
    EXPECT_EQ(UploadPane(), qm::LoadString(IDS_UPLOAD_STATUS));
}

// An upload at `progress` percent, running or not, whose last run ended at 13:14:15 today, or
// failed for the reason given.
class UploadAt : public CUploadJob {
public:
    UploadAt(int progress, bool running, std::string failure)
        : m_progress(progress), m_running(running), m_failure(std::move(failure)) {}
    // Starting always fails, and the other answers are fixed when the job is built.
    BOOL StartUpload() override { return FALSE; }
    BOOL IsRunning() const override { return m_running; }
    int GetProgress() const override { return m_progress; }
    std::string GetLastFailure() const override { return m_failure; }
    // The result is today's date at 13:14:15 local time, so the time the pane shows does not
    // depend on when the test runs.
    std::time_t GetLastUpload() const override {
        std::tm local{};
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &local);
        local.tm_hour = 13;
        local.tm_min = 14;
        local.tm_sec = 15;
        return std::mktime(&local);
    }

private:
    int m_progress;
    bool m_running;
    std::string m_failure;
};

TEST_F(MainFrame, AFinishedUploadShowsItsTimeAlsoOnceStoppedAndARunningOneItsGauge) {
    struct Case {
        int progress;
        bool running;
        bool gauge;
        std::string pane;
        std::string failure = {};
    };
    const std::string finished = qm::LoadString(IDS_LAST_UPLOAD) + " 13:14:15";
    const std::string refused = "login refused by 127.0.0.1";
    const std::string failed = qm::FormatString(IDS_UPLOAD_FAILED, refused.c_str());
    const std::string full = qm::FormatString(IDS_TRANSFER_DISK_FULL, "127.0.0.1");
    const std::string failedFull = qm::FormatString(IDS_UPLOAD_FAILED, full.c_str());
    // For example, progress 100 shows the finish time whether running or not, 40 while running
    // shows the gauge at 40 and leaves "before" in the pane, 40 while stopped changes nothing, and
    // a failure text shows the failed message even at 100.
    for (const Case& c :
         {Case{100, false, false, finished}, Case{100, true, false, finished},
          Case{40, true, true, "before"}, Case{40, false, false, "before"},
          Case{100, false, false, failed, refused}, Case{0, false, false, failed, refused},
          Case{0, false, false, failedFull, full}}) {
        SCOPED_TRACE(std::to_string(c.progress) + (c.running ? " running" : " stopped"));
        qm::ProgramServices services;
        // Each upload job the camera makes is an UploadAt with this case's values, installed for
        // this round only.
        services.transports.makeUploadJob = [&](CCameraContext&,
                                                CActionTransports::ConnectionRelease) {
            return std::make_unique<UploadAt>(c.progress, c.running, c.failure);
        };
        qm::test::ScopedProgramServices wired(services);
        MakeFrame();
        CQuillmereDoc camera;
        camera.SetDefaults();
        camera.Records().Edit(
            [&](CCameraRecordSet& records) { records.m_uploadSettings.m_uploadOn = TRUE; });
        ASSERT_TRUE(camera.m_actionHandler.MakeUploadJob());
        m_frame->GetStatusBar()->SetStatusText("before", 1);
        m_frame->ShowUploadStatus(reinterpret_cast<WPARAM>(&camera), 0);
        EXPECT_EQ(UploadPane(), c.pane);
        // The pane is wide enough to show its text whole.
        wxRect pane;
        ASSERT_TRUE(m_frame->GetStatusBar()->GetFieldRect(1, pane));
        // The field must be at least as wide as the expected text drawn in the status bar's font.
        EXPECT_GE(pane.width, m_frame->GetStatusBar()->GetTextExtent(wxString::FromUTF8(c.pane)).x);
        EXPECT_EQ(m_frame->GetUploadGauge()->IsShown(), c.gauge);
        if (c.gauge) {
            EXPECT_EQ(m_frame->GetUploadGauge()->GetValue(), c.progress);
        }
        // The job and the frame go at the end of each round, so the next MakeFrame starts fresh
        // and TearDown finds no frame to delete.
        camera.m_actionHandler.DeleteUploadJob();
        delete m_frame;
        m_frame = nullptr;
    }
}

TEST_F(MainFrame, StartAllAndStopAllSwitchEveryCameraThatHasASource) {
    qm::test::TempDir dir;
    // The template lets CreateDocument open camera files as CQuillmereDocument.
    new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                      CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
    MakeFrame();
    std::vector<CQuillmereDoc*> cameras;
    // Only the first file names the test pattern device, so only its camera has a source.
    for (const bool testPattern : {true, false}) {
        const std::string path = (dir / (testPattern ? "pattern.qlm" : "none.qlm")).string();
        std::ofstream file(path);
        if (testPattern) {
            file << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n";
        }
        file << "[Save Image]\nDirectory = " << (dir / "Images").string() << "/\n";
        file.close();
        auto* document = static_cast<CQuillmereDocument*>(
            m_manager.CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
        ASSERT_TRUE(document);
        cameras.push_back(&document->GetCamera());
    }

    m_frame->OnCommandMessage(ID_START_ALL, 0);
    EXPECT_TRUE(cameras[0]->m_actionHandler.IsRunning());
    EXPECT_FALSE(cameras[1]->m_actionHandler.IsRunning()) << "a camera without a source";
    m_frame->OnCommandMessage(ID_STOP_ALL, 0);
    EXPECT_FALSE(cameras[0]->m_actionHandler.IsRunning());
    // Closing with force destroys the frame, so m_frame is cleared for TearDown.
    EXPECT_TRUE(m_frame->Close(true));
    m_frame = nullptr;
}

TEST_F(MainFrame, StoredPositionOfTheWrongSizeOrRangeIsIgnored) {
    const BYTE shortValue[12] = {};
    // A stored value shorter than a position must not be used, and the frame keeps a usable width.
    m_key.WriteBinary("Position", shortValue, sizeof shortValue);
    MakeFrame();
    const wxSize size = m_frame->GetSize();
    EXPECT_GT(size.x, 100);
    delete m_frame;

    // A position far out of range is likewise ignored.
    const RECT huge{0, 0, 2000000, 2000000};
    m_key.WriteBinary("Position", &huge, sizeof huge);
    MakeFrame();
    EXPECT_LT(m_frame->GetSize().x, 100000);
}

TEST_F(MainFrame, ClosingWithTheSecondCameraUntitledRecordsTheFirstAndThird) {
    qm::test::TempDir dir;
    auto writeCamera = [&](const std::string& name) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "[Save Image]\nDirectory = " << (dir / "Images").string() << "/\n";
        return path;
    };
    const std::string first = writeCamera("a.qlm");
    const std::string third = writeCamera("c.qlm");
    // An earlier entry that the close must clear.
    m_key.WriteString("Open3", "/old/left.qlm");
    new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                      CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
    MakeFrame();
    ASSERT_TRUE(m_manager.CreateDocument(wxString::FromUTF8(first), wxDOC_SILENT));
    wxDocument* untitled = m_manager.CreateDocument(wxEmptyString, wxDOC_NEW);
    ASSERT_TRUE(untitled);
    // Unmodified, the untitled camera closes without a save prompt.
    untitled->Modify(false);
    ASSERT_TRUE(m_manager.CreateDocument(wxString::FromUTF8(third), wxDOC_SILENT));
    EXPECT_TRUE(m_frame->Close(true));
    m_frame = nullptr;
    // The untitled camera is skipped and the numbering closes the gap: first goes to Open1, third
    // to Open2, and the old Open3 is emptied.
    EXPECT_EQ(m_key.ReadString("Open1"), first);
    EXPECT_EQ(m_key.ReadString("Open2"), third);
    EXPECT_EQ(m_key.ReadString("Open3"), "");
    BYTE placement[64];
    DWORD size = sizeof placement;
    // A placement is stored under Pos2, matching the second recorded camera.
    EXPECT_TRUE(m_key.ReadBinary("Pos2", placement, size));
    EXPECT_EQ(size, 44u);
    EXPECT_TRUE(m_manager.GetDocumentsVector().empty());
}

// Cameras whose save prompts the user answers "No" for "a.qlm" and Cancel for the others.
class CancelledPromptDocument : public CQuillmereDocument {
public:
    bool OnSaveModified() override {
        // While s_cancel is set, "a.qlm" answers No by clearing its modified flag and letting the
        // close go on, and every other camera cancels. With s_cancel false, every prompt lets the
        // close go on.
        if (s_cancel && GetFilename().EndsWith("a.qlm")) {
            Modify(false); // what "No" does
            return true;
        }
        return !s_cancel;
    }
    static bool s_cancel;

private:
    wxDECLARE_DYNAMIC_CLASS(CancelledPromptDocument);
};
// The flag starts set, and the test that uses it clears it before its final close.
bool CancelledPromptDocument::s_cancel = true;
wxIMPLEMENT_DYNAMIC_CLASS(CancelledPromptDocument, CQuillmereDocument);

TEST_F(MainFrame, ACloseCancelledAtASavePromptRestartsTheCamerasItStopped) {
    qm::test::TempDir dir;
    auto writeCamera = [&](const std::string& name) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n"
                            << "[Save Image]\nDirectory = " << (dir / "Images").string() << "/\n";
        return path;
    };
    new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                      CLASSINFO(CancelledPromptDocument), CLASSINFO(CQuillmereView));
    MakeFrame();
    std::vector<CQuillmereDoc*> cameras;
    for (const char* name : {"a.qlm", "b.qlm", "c.qlm"}) {
        auto* document = static_cast<CQuillmereDocument*>(
            m_manager.CreateDocument(wxString::FromUTF8(writeCamera(name)), wxDOC_SILENT));
        ASSERT_TRUE(document);
        cameras.push_back(&document->GetCamera());
    }
    // The test pattern serves one camera at a time: the first runs, the others wait.
    ASSERT_TRUE(cameras[0]->m_actionHandler.Start());
    // Documents a and b are modified, so a's prompt answers No and b's cancels the close.
    m_manager.GetDocumentsVector()[0]->Modify(true);
    m_manager.GetDocumentsVector()[1]->Modify(true);

    // A close that may be vetoed returns false once a prompt cancels it.
    EXPECT_FALSE(m_frame->Close(false));
    // a's prompt cleared the document's flag, yet the camera still reports its changes after the
    // cancelled close.
    EXPECT_TRUE(cameras[0]->IsModified())
        << "a camera answered No keeps its changes for the next close";
    // The close had stopped the running camera, and the cancel starts it again, and only it.
    EXPECT_TRUE(cameras[0]->m_actionHandler.IsRunning());
    EXPECT_FALSE(cameras[1]->m_actionHandler.IsRunning()) << "it was not running before";
    EXPECT_FALSE(cameras[2]->m_actionHandler.IsRunning());
    EXPECT_EQ(m_manager.GetDocumentsVector().size(), 3u);
    // The open cameras were recorded even though the close was cancelled.
    EXPECT_EQ(m_key.ReadString("Open3"), (dir / "c.qlm").string());

    // Now every prompt lets the close go on, and the frame and all documents close.
    CancelledPromptDocument::s_cancel = false;
    EXPECT_TRUE(m_frame->Close(false));
    m_frame = nullptr;
    EXPECT_TRUE(m_manager.GetDocumentsVector().empty());
}

TEST_F(MainFrame, MenusAndToolTipsComeFromTheStringTable) {
    EXPECT_EQ(ToolTipOf(IDS_MENU_CAMERA_SETTINGS), "Settings");
    EXPECT_EQ(ToolTipOf(IDS_MENU_OPEN), "Open");
    EXPECT_EQ(ToolTipOf(IDS_MENU_HTML_REFRESH), "Refresh");
    wxMenu* fileMenu = nullptr;
    // fileMenu receives the bar's file menu, which is taken off the manager's history before the
    // bar is deleted at the end of the scope.
    std::unique_ptr<wxMenuBar> bar(MakeCameraMenuBar(m_manager, fileMenu));
    ASSERT_EQ(bar->GetMenuCount(), 7u);
    const UINT titles[] = {IDS_MENU_CONFIGURATION, IDS_MENU_EDIT, IDS_MENU_SUPERVISION,
                           IDS_MENU_LIST_VIEW,     IDS_MENU_VIEW, IDS_MENU_TOOLS,
                           IDS_MENU_HELP};
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), qm::LoadString(titles[i]));
    }
    // Function keys stay on the menu; a key that types a letter is left to the frame.
    const wxMenuItem* start = bar->FindItem(MenuIdOf(ID_START_SUPERVISION));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->GetItemLabel().utf8_string(), "&Start Supervision\tF2");
    const wxMenuItem* change = bar->FindItem(MenuIdOf(ID_CHANGE_VIEW));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->GetItemLabel().utf8_string(), "&Change View");
    m_manager.FileHistoryRemoveMenu(fileMenu);
}

TEST_F(MainFrame, ViewMenuAndToolBarsFollowTheCamerasView) {
    MakeFrame();
    wxMenu* fileMenu = nullptr;
    wxMenuBar* bar = MakeCameraMenuBar(m_manager, fileMenu);
    wxMenuBar* frameBar = m_frame->GetMenuBar();
    // The frame's own bar is kept and put back at the end. Once detached, the test's bar is
    // deleted by the test.
    m_frame->SetMenuBar(bar);
    struct Case {
        int view;
        UINT title;
        int firstItem;
        bool addressShown;
        bool chartShown;
    };
    // View 2 shows the HTML menu and the address bar, view 1 the time menu and the chart bar, and
    // view 0 the list menu with neither bar.
    for (const Case& c : {Case{2, IDS_MENU_HTML_VIEW, MenuIdOf(ID_HTML_NEXT), true, false},
                          Case{1, IDS_MENU_TIME_VIEW, MenuIdOf(ID_CHART_ZOOM_IN), false, true},
                          Case{0, IDS_MENU_LIST_VIEW, MenuIdOf(ID_LIST_VIEW), false, false}}) {
        m_frame->SetViewMenu(c.view);
        EXPECT_EQ(bar->GetMenuLabel(3).utf8_string(), qm::LoadString(c.title));
        EXPECT_EQ(bar->GetMenu(3)->GetMenuItems().front()->GetId(), c.firstItem);
        EXPECT_EQ(m_frame->GetAddressToolBar()->IsShown(), c.addressShown) << c.view;
        EXPECT_EQ(m_frame->GetTimeToolBar()->IsShown(), c.chartShown) << c.view;
    }
    m_frame->SetMenuBar(frameBar);
    m_manager.FileHistoryRemoveMenu(fileMenu);
    delete bar;
}

// The check marks of the View menu show which bars are on screen, from the start and after each
// toggle, also when a bar was hidden at the last close.
TEST_F(MainFrame, ViewMenuCheckMarksShowTheBarsOnScreen) {
    // Stored as hidden at the last close, the status bar starts hidden.
    m_key.WriteBool("StatusBar", false);
    MakeFrame();
    wxMenuBar* bar = m_frame->GetMenuBar();
    auto checked = [&](int command) {
        // UpdateMenus runs the update handlers, so the check marks reflect the bars before they
        // are read.
        bar->UpdateMenus();
        const wxMenuItem* item = bar->FindItem(MenuIdOf(command));
        return item && item->IsChecked();
    };
    auto toggle = [&](int command) {
        wxCommandEvent click(wxEVT_MENU, MenuIdOf(command));
        m_frame->ProcessWindowEvent(click);
    };
    EXPECT_TRUE(checked(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(checked(ID_VIEW_STATUS_BAR));
    toggle(ID_VIEW_TOOLBAR);
    toggle(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(checked(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(checked(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(m_frame->GetStatusBar()->IsShown());
}

// A message shown before a menu was opened is gone once the menu closes: the pane says "Ready".
TEST_F(MainFrame, ClosingAMenuLeavesTheMessagePaneReady) {
    MakeFrame();
    m_frame->SetStatusText("SMTP: connection refused");
    // Highlighting a menu item while the menu is open replaces the message; closing the menu must
    // not bring the old one back.
    wxMenuEvent opened(wxEVT_MENU_OPEN, 0, m_frame->GetMenuBar()->GetMenu(0));
    m_frame->ProcessWindowEvent(opened);
    wxMenuEvent highlighted(wxEVT_MENU_HIGHLIGHT, MenuIdOf(ID_VIEW_TOOLBAR));
    m_frame->ProcessWindowEvent(highlighted);
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, m_frame->GetMenuBar()->GetMenu(0));
    m_frame->ProcessWindowEvent(closed);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0).utf8_string(), qm::LoadString(IDS_READY));
}

// The workers' lines (the folder's reading, mail errors, the image worker) reach the message pane
// as they were sent.
TEST_F(MainFrame, AStatusTextSentFromTheCamerasShowsInTheMessagePane) {
    qm::gui::WxDispatch dispatch;
    MakeFrame();
    // Status texts from the cameras go to this frame until the window is reset to null before
    // TearDown deletes the frame.
    SetStatusWindow(m_frame->GetSafeHwnd());
    // The text is read right after it is sent, so it reaches the pane before SendStatusText
    // returns.
    SendStatusText("Reading image folder: 40 % of the files of camera Door, 1234 pictures so far");
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0).utf8_string(),
              "Reading image folder: 40 % of the files of camera Door, 1234 pictures so far");
    SetStatusWindow(nullptr);
}

// Enter views the selected picture, except in the address box, where it opens the typed address
// until the focus leaves it.
TEST_F(MainFrame, EnterOpensTheAddressOnlyWhileTheAddressBoxHasTheFocus) {
    MakeFrame();
    auto enterCommand = [&] {
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        // The accelerator table gives the command bound to Enter, and CommandIdOf turns it back
        // into the program's command id.
        return m_frame->GetAcceleratorTable()->GetCommand(enter);
    };
    wxWindow* box = m_frame->GetAddressToolBar()->FindWindow(1108);
    ASSERT_TRUE(dynamic_cast<CFrameComboBox*>(box));
    EXPECT_EQ(CommandIdOf(enterCommand()), static_cast<int>(ID_LIST_VIEW));
    // The focus events are sent directly to the box, which changes the Enter binding without any
    // real focus change.
    wxFocusEvent gained(wxEVT_SET_FOCUS, box->GetId());
    box->GetEventHandler()->ProcessEvent(gained);
    EXPECT_EQ(CommandIdOf(enterCommand()), static_cast<int>(ID_HTML_OPEN));
    wxFocusEvent lost(wxEVT_KILL_FOCUS, box->GetId());
    box->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(CommandIdOf(enterCommand()), static_cast<int>(ID_LIST_VIEW));
}

TEST_F(MainFrame, F1OpensTheManualsContentsWithTheDesktopsProgram) {
    qm::test::FakeProgram opener("xdg-open", R"(echo "$1" >> "$(dirname "$0")/opened")");
    MakeFrame();
    wxKeyEvent f1(wxEVT_KEY_DOWN);
    f1.m_keyCode = WXK_F1;
    // F1's command from the accelerator table is sent as a menu event.
    wxCommandEvent help(wxEVT_MENU, m_frame->GetAcceleratorTable()->GetCommand(f1));
    EXPECT_TRUE(m_frame->ProcessWindowEvent(help));
    const std::string page = ManualPagePath(ManualPage::kContents);
    // The opener runs as a child process, so its file is waited for for up to a minute.
    qm::test::WaitFor([&] { return !opener.Read("opened").empty(); }, std::chrono::seconds(60));
    EXPECT_EQ(opener.Read("opened"), page + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
}

TEST_F(MainFrame, DroppedCameraFilesOpenAsCameras) {
    MakeFrame();
    new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                      CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
    qm::test::TempDir dir;
    // The event owns its list of names.
    auto* files = new wxString[2];
    for (int i = 0; i < 2; ++i) {
        const auto path = dir / ("Cam" + std::to_string(i) + ".qlm");
        std::ofstream(path) << "[Save Image]\nDirectory = " << dir.Path().string() << "/\n";
        files[i] = wxString::FromUTF8(path.string());
    }
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 2, files);
    m_frame->ProcessWindowEvent(drop);
    EXPECT_EQ(m_manager.GetDocumentsVector().size(), 2u);
    // The documents are closed by force, so no save prompt runs.
    m_manager.CloseDocuments(true);
}

TEST_F(MainFrame, NumLockPaneFollowsTheKeyboard) {
    MakeFrame();
    // The frame shows the keyboard's state when its event loop goes idle.
    qm::test::ExpectPaneFollowsNumLock([&] {
        wxTheApp->ProcessIdle();
        return m_frame->GetStatusBar()->GetStatusText(3).utf8_string();
    });
}

} // namespace
