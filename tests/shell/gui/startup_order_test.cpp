/*
 * Runs the program's real start-up and shut-down inside the test process and checks the order of
 * their steps and what they leave behind. SetUp clears the program's registry key, registers
 * DialogAnswers so modal dialogs are answered without being shown, and installs a step runner that
 * appends each step to m_trace. Steps in kNotedOnly are only noted and never run. Each test writes
 * camera files and Open or AutoStart values, calls Start, and then compares the trace, the open
 * documents, the notices and the values Close writes back. StorageFaults runs the same start-up
 * against damaged settings, damaged camera files, full or read-only folders and pending-work
 * lists.
 */
#include "engine/app_services.h"
#include "engine/quillmere_doc.h"
#include "netservices/gui/http_server.h"
#include "netservices/gui/http_test_client.h"
#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/registry_store.h"
#include "platform/xdg_folders.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/notice_service.h"
#include "shell/gui/notice_window.h"
#include "shell/gui/quillmere_app.h"
#include "shell/startup_steps.h"
#include "support/fake_program.h"
#include "support/file_text.h"
#include "support/find_window.h"
#include "support/gui_events.h"
#include "support/private_mounts.h"
#include "support/program_in_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <wx/docview.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

using namespace std::chrono_literals;
using qm::test::FindTextField;
using qm::test::IdleHandlers;
using qm::test::RunEventsUntil;

// Every registry value these tests read or write lives under this key, which SetUp deletes and
// then points both the program's profile and m_key at.
const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
using Trace = std::vector<std::string>;

// Steps the test only notes: the install switches would rewrite the test's desktop and remove
// the folder of the test binary, the sound library is tested on its own, and the splash time
// only waits.
const std::set<std::string> kNotedOnly = {"uninstall", "install", "sound library", "splash time"};

// NetworkManager with one mobile profile: "calls" gets each up and down, "active" what is up.
constexpr char kFakeNmcli[] = R"(dir=$(dirname "$0")
case "$*" in
*--active*) cat "$dir/active" 2>/dev/null; exit 0 ;;
-t*) echo 'Mobile:gsm'; exit 0 ;;
esac
echo "$*" >> "$dir/calls"
case "$*" in
*" up "*) echo 'Mobile:gsm' > "$dir/active" ;;
*" down "*) : > "$dir/active" ;;
esac)";

// Answers each modal dialog in turn: the password prompt gets its text typed first, a save
// prompt is a message box. Once the answers are used up every dialog is cancelled.
class DialogAnswers : public wxModalDialogHook {
public:
    // button is the id Enter returns for the dialog; typed is written into its text field first,
    // if it has one.
    struct Answer {
        int button;
        std::string typed;
    };
    // Used from the front, one answer per dialog.
    std::deque<Answer> answers;
    // "password" or "save" for each dialog, in order.
    Trace asked;
    // The text of each message box, in order.
    Trace told;

protected:
    // Enter returns a button id for every dialog, so no dialog is ever shown; ShowModal returns
    // that id at once.
    int Enter(wxDialog* dialog) override {
        // Once the answers are used up, a dialog gets Cancel and nothing typed.
        Answer answer{wxID_CANCEL, ""};
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // A dialog with a text field is taken to be the password prompt; any other dialog has to
        // be a message box.
        if (wxTextCtrl* field = FindTextField(dialog)) {
            asked.push_back("password");
            field->SetValue(wxString::FromUTF8(answer.typed));
        } else {
            auto* message = dynamic_cast<wxMessageDialogBase*>(dialog);
            EXPECT_TRUE(message) << "an unexpected dialog";
            asked.push_back("save");
            told.push_back(message ? message->GetMessage().utf8_string() : "");
        }
        return answer.button;
    }
    // Enter shows no dialog, so there is nothing to undo here.
    void Exit(wxDialog*) override {}
};

// Runs the program's own start-up and shut-down inside the test process, with a step runner
// that writes each step into one trace: a step's name, "failed" after a step that did not work,
// the main window's state after it was shown.
class StartupOrder : public testing::Test {
protected:
    // The notices shown so far, newest first.
    static Trace Notices() {
        Trace texts;
        // Get returns null while the notice service does not exist, before the start-up or after
        // the end; the result is then empty.
        if (const CNoticeService* notices = CNoticeService::Get()) {
            for (const CNoticeBoard::Entry& entry : notices->Board().Entries()) {
                texts.push_back(entry.notice.text);
            }
        }
        return texts;
    }

    void SetUp() override {
        // Deleting the tree first keeps values left by an earlier test out of this start-up.
        CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        m_dialogs.Register();
        qm::InstallStartupStepRunner([this](const std::string& name, const qm::StartupStep& step) {
            // A noted-only step reports success, so the start-up goes on as if it had run.
            if (kNotedOnly.count(name)) {
                m_trace.push_back(name);
                return true;
            }
            const bool worked = step();
            std::string entry = worked ? name : name + " failed";
            // Only this step gets the window's state, so a test can tell a start that leaves the
            // window hidden from one that shows it.
            if (name == "main window") {
                entry += CMainFrame::Get()->IsShown() ? " shown" : " hidden";
            }
            m_trace.push_back(entry);
            return worked;
        });
    }

    void TearDown() override {
        // Close runs only if the program got as far as its main window. Eight No answers let any
        // save prompts of the close pass without stopping it.
        if (m_program.IsStarted() && CMainFrame::Get()) {
            m_dialogs.answers.assign(8, {wxID_NO, ""});
            Close();
        }
        // The hook stays registered until the program has ended, so a dialog raised by its end is
        // still answered.
        m_program.End();
        m_dialogs.Unregister();
        qm::InstallStartupStepRunner({});
    }

    // Every camera file sends its pictures to m_dir/Images; with testPattern it also names the
    // test pattern as the capture device, so frames arrive with no real camera.
    std::string WriteCamera(const std::string& name, bool testPattern = false) {
        const std::string path = (m_dir / name).string();
        std::ofstream file(path);
        if (testPattern) {
            file << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n";
        }
        file << "[Save Image]\nDirectory = " << (m_dir / "Images").string() << "/\n";
        return path;
    }

    BOOL Start(const std::vector<std::string>& arguments) { return m_program.Start(arguments); }

    // Closes the main window as the user does; when it closed, the program ends as after its
    // last window. True when it closed.
    bool Close() {
        // Close(false) lets the close be refused, for example by Cancel at a save prompt; the
        // program is only ended when the window has actually closed.
        const bool closed = CMainFrame::Get()->Close(false);
        if (closed) {
            m_program.Exit();
        }
        return closed;
    }

    // Everything after the start-up: the trace from its first step after "main window".
    Trace AfterStart() const {
        // The main window's entry carries a suffix, such as "main window shown", so entries are
        // matched by their start.
        auto shown = std::find_if(m_trace.begin(), m_trace.end(), [](const std::string& step) {
            return step.rfind("main window", 0) == 0;
        });
        // A start-up that never reached the main window has nothing after it, and the result is
        // empty.
        return shown == m_trace.end() ? Trace{} : Trace(shown + 1, m_trace.end());
    }

    bool HasValue(const std::string& name) const {
        BYTE buffer[64];
        DWORD size = sizeof buffer;
        // A value counts as present if it reads as binary data of up to 64 bytes or as a non-empty
        // string. This lets a test check that a numbered list ends where it should.
        return m_key.ReadBinary(name, buffer, size) || !m_key.ReadString(name).empty();
    }

    qm::test::TempDir m_dir;
    CRegistry m_key{HKEY_CURRENT_USER};
    Trace m_trace;
    DialogAnswers m_dialogs;
    qm::test::ProgramInProcess m_program;
};

TEST_F(StartupOrder, DeinstallEndsTheStartBeforeTheSoundLibraryAndTheSplash) {
    m_key.WriteString("Open1", WriteCamera("a.qlm"));
    // The trace holds only "uninstall", so the start ends before the sound library and the splash,
    // and the camera named by Open1 is never opened.
    EXPECT_FALSE(Start({"/DEINSTALL"}));
    EXPECT_EQ(m_trace, Trace{"uninstall"});
    EXPECT_EQ(CMainFrame::Get(), nullptr);
    EXPECT_TRUE(CQuillmereDoc::GetOpenDocuments().empty());
}

// A camera file gone for a while (a disk mounted late) is told without holding the start-up, kept
// in the list and opened once it is back.
TEST_F(StartupOrder, ThePreviousRunsCamerasReopenAfterTheServicesAndAMissingSecondIsAwaited) {
    const std::string first = WriteCamera("a.qlm");
    const std::string third = WriteCamera("c.qlm");
    // Open2 names b.qlm, which is not written until later in the test.
    const std::string late = (m_dir / "b.qlm").string();
    m_key.WriteString("Open1", first);
    m_key.WriteString("Open2", late);
    m_key.WriteString("Open3", third);

    ASSERT_TRUE(Start({}));
    // The failed second open does not stop the third, and the main window still shows.
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + first, "open " + late + " failed", "open " + third,
                              "splash time", "main window shown"}));
    EXPECT_EQ(CQuillmereDoc::GetOpenDocuments().size(), 2u);
    // The missing camera stays in the reopen list.
    EXPECT_EQ(m_key.ReadString("Open2"), late);
    // Every start registers the camera files with the desktop, not only "/install".
    EXPECT_NE(qm::test::ReadFile(qm::XdgDataHome() / "mime/globs2").find(":*.qlm"),
              std::string::npos);
    ASSERT_TRUE(RunEventsUntil([] { return !Notices().empty(); }));
    EXPECT_NE(Notices()[0].find(late), std::string::npos);
    // The missing file is told through a notice and not through a message box, so the start-up is
    // never held waiting for an answer.
    EXPECT_TRUE(m_dialogs.told.empty()) << ::testing::PrintToString(m_dialogs.told);

    // Writing the file is enough: the waiting program opens it without being asked again.
    WriteCamera("b.qlm");
    ASSERT_TRUE(RunEventsUntil([] { return CQuillmereDoc::GetOpenDocuments().size() == 3; }));
    EXPECT_EQ(CQuillmereDoc::GetOpenDocuments().back()->GetPathName(), late);
    EXPECT_EQ(Notices().size(), 1u);

    ASSERT_TRUE(Close());
    // The shut-down unloads the sound library before it removes the services.
    EXPECT_EQ(AfterStart(), (Trace{"unload sound library", "remove services"}));
    EXPECT_EQ(m_key.ReadString("Open1"), first);
    EXPECT_EQ(m_key.ReadString("Open2"), third);
    // The late camera was opened last and is written back last, so the list order follows the
    // order in which the cameras opened.
    EXPECT_EQ(m_key.ReadString("Open3"), late);
    EXPECT_FALSE(HasValue("Open4"));
}

// The previous run's cameras take the place of the named file, as they do of a new camera.
TEST_F(StartupOrder, InstallGoesOnAndReopensThePreviousRunInPlaceOfTheNamedFile) {
    const std::string previous = WriteCamera("a.qlm");
    m_key.WriteString("Open1", previous);

    // "/install" is only noted here. The named file is not opened, and the camera from the
    // previous run opens in its place.
    ASSERT_TRUE(Start({"/install", WriteCamera("named.qlm")}));
    EXPECT_EQ(m_trace, (Trace{"install", "sound library", "splash", "document type", "services",
                              "open " + previous, "splash time", "main window shown"}));
}

TEST_F(StartupOrder, ANamedFileThatDoesNotOpenEndsTheStartBeforeTheMainWindowShows) {
    m_key.WriteString("Open1", WriteCamera("a.qlm"));
    const std::filesystem::path unreadable = m_dir / "folder.qlm";
    // A folder named like a camera file cannot be read as one, which makes the named open fail.
    std::filesystem::create_directory(unreadable);

    EXPECT_FALSE(Start({unreadable.string()}));
    // The trace ends at "splash time" with no main window step, and Start returns false.
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + unreadable.string() + " failed", "splash time"}));
}

// The program runs without the camera, says so, and opens it once its file is there; the next
// start reopens it.
TEST_F(StartupOrder, AMissingNamedFileIsToldAndOpensOnceItIsThereWhole) {
    const std::string late = (m_dir / "late.qlm").string();

    // A missing named file fails its open, but unlike a file that cannot be read, the start goes
    // on and shows the main window.
    ASSERT_TRUE(Start({late}));
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + late + " failed", "splash time", "main window shown"}));
    ASSERT_TRUE(RunEventsUntil([] { return !Notices().empty(); }));
    EXPECT_NE(Notices()[0].find(late), std::string::npos);
    EXPECT_TRUE(m_dialogs.told.empty()) << ::testing::PrintToString(m_dialogs.told);
    EXPECT_TRUE(CQuillmereDoc::GetOpenDocuments().empty());

    // Written in two halves, as a copy over a slow mount comes: the first half is told and not
    // opened, the whole file opens with its own values.
    const std::string images = (m_dir / "Images").string() + "/";
    const std::string whole =
        "[Capture Settings]\nDelay = 7\n[Save Image]\nDirectory = " + images + "\n";
    // Cutting the last 8 characters ends the first half partway through the Directory line, which
    // is the line the notice has to name.
    const size_t halfway = whole.size() - 8;
    std::ofstream(late) << whole.substr(0, halfway);
    // The generous 60 s wait allows for how often the program checks the file.
    ASSERT_TRUE(RunEventsUntil([] { return Notices().size() == 2; }, std::chrono::seconds(60)))
        << "the half file is told";
    EXPECT_NE(Notices()[0].find(late), std::string::npos) << Notices()[0];
    EXPECT_NE(Notices()[0].find("not whole"), std::string::npos) << Notices()[0];
    EXPECT_NE(Notices()[0].find("Directory"), std::string::npos) << "names the cut line";
    EXPECT_TRUE(CQuillmereDoc::GetOpenDocuments().empty());

    // Appending the rest makes the file whole, and the program opens it with no further step.
    std::ofstream(late, std::ios::app) << whole.substr(halfway);
    ASSERT_TRUE(RunEventsUntil([] { return CQuillmereDoc::GetOpenDocuments().size() == 1; },
                               std::chrono::seconds(60)));
    CQuillmereDoc* opened = CQuillmereDoc::GetOpenDocuments().front();
    EXPECT_EQ(opened->GetPathName(), late);
    // Delay = 7 in the file arrives as the capture start delay, which shows the whole file was
    // read and not only its first half.
    EXPECT_EQ(opened->Records().Capture().m_startDelay, 7);
    EXPECT_EQ(opened->Records().Capture().m_imageDir, images);
    ASSERT_TRUE(Close());
    EXPECT_EQ(m_key.ReadString("Open1"), late);
}

// Closed before the file came back: it stays to be reopened.
TEST_F(StartupOrder, AnAwaitedCameraStaysInTheReopenListAtTheClose) {
    const std::string late = (m_dir / "late.qlm").string();
    ASSERT_TRUE(Start({late}));
    ASSERT_TRUE(Close());
    // The camera was never opened, yet the close still writes it back as the first to reopen.
    EXPECT_EQ(m_key.ReadString("Open1"), late);
}

struct StartListCase {
    // name is the case's label, arguments go to Start, and mainWindow is the state expected after
    // "main window " in the trace.
    const char* name;
    std::vector<std::string> arguments;
    const char* mainWindow;
};

// gtest prints a case by its name instead of by its bytes.
void PrintTo(const StartListCase& c, std::ostream* out) {
    *out << c.name;
}

class StartListOrder : public StartupOrder, public testing::WithParamInterface<StartListCase> {};

// With an AutoStart list and "/a" or "/A", only that list opens, and the Open1 camera from the
// previous run is left closed.
TEST_P(StartListOrder, OnlyTheStartListOpensAndAFailingEntryIsDropped) {
    const std::string first = WriteCamera("a.qlm");
    const std::string third = WriteCamera("c.qlm");
    const std::string missing = (m_dir / "gone.qlm").string();
    m_key.WriteString("AutoStart1", first);
    m_key.WriteString("AutoStart2", missing);
    m_key.WriteString("AutoStart3", third);
    m_key.WriteString("Open1", WriteCamera("previous.qlm"));

    ASSERT_TRUE(Start(GetParam().arguments));
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + first, "open " + missing + " failed", "open " + third,
                              "splash time", std::string("main window ") + GetParam().mainWindow}));
    EXPECT_EQ(m_key.ReadString("AutoStart1"), first);
    // The missing entry is dropped and the list closes up: the third entry moves to AutoStart2 and
    // AutoStart3 is gone.
    EXPECT_EQ(m_key.ReadString("AutoStart2"), third);
    EXPECT_FALSE(HasValue("AutoStart3"));
}

// "/a" leaves the main window hidden; "/A" together with "/s" shows it.
INSTANTIATE_TEST_SUITE_P(Table, StartListOrder,
                         testing::Values(StartListCase{"quiet", {"/a"}, "hidden"},
                                         StartListCase{"shown", {"/A", "/s"}, "shown"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupOrder, ACancelledCloseKeepsEverythingRunningAndTheCloseHangsUpEachLock) {
    // The fake nmcli is found in place of the real one; its "calls" file records each up and down
    // it is asked for.
    qm::test::FakeProgram nmcli("nmcli", kFakeNmcli);
    const std::string first = WriteCamera("a.qlm", true);
    const std::string third = WriteCamera("c.qlm");
    ASSERT_TRUE(Start({first}));
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    // A new, modified, untitled document makes the close ask whether to save it.
    wxDocument* untitled = manager->CreateDocument(wxEmptyString, wxDOC_NEW);
    ASSERT_TRUE(untitled);
    untitled->Modify(true);
    ASSERT_TRUE(manager->CreateDocument(wxString::FromUTF8(third), wxDOC_SILENT));
    CQuillmereDoc* camera = CQuillmereDoc::GetOpenDocuments().front();
    // The camera's action handler is started unless it already runs, so the close has something to
    // stop.
    ASSERT_TRUE(camera->m_actionHandler.IsRunning() || camera->m_actionHandler.Start());
    std::string result;
    // Two dials of the same profile take two locks but bring the connection up only once, as the
    // calls file shows.
    ASSERT_TRUE(m_program.App().Dial("Mobile", "user", "", "", result));
    ASSERT_TRUE(m_program.App().Dial("Mobile", "user", "", "", result));

    // Cancel at the save prompt refuses the close.
    m_dialogs.answers = {{wxID_CANCEL, ""}};
    EXPECT_FALSE(Close());
    EXPECT_EQ(m_dialogs.asked, Trace{"save"});
    // No shut-down step ran, and everything the close had begun to stop runs again.
    EXPECT_TRUE(AfterStart().empty());
    EXPECT_TRUE(camera->m_actionHandler.IsRunning()) << "the stopped camera runs again";
    EXPECT_EQ(m_program.App().GetDialUpManager().GetLockCount(), 2);
    EXPECT_EQ(nmcli.Read("calls"), "--wait 90 connection up id Mobile\n");
    EXPECT_EQ(CQuillmereDoc::GetOpenDocuments().size(), 3u);

    // No discards the untitled document and lets the close go on.
    m_dialogs.answers = {{wxID_NO, ""}};
    ASSERT_TRUE(Close());
    EXPECT_EQ(m_dialogs.asked, (Trace{"save", "save"}));
    // Each lock is hung up on its own, yet nmcli is asked for only one "down", after the last
    // lock.
    EXPECT_EQ(AfterStart(),
              (Trace{"hang up", "hang up", "unload sound library", "remove services"}));
    EXPECT_EQ(nmcli.Read("calls"),
              "--wait 90 connection up id Mobile\nconnection down id Mobile\n");
    EXPECT_EQ(m_key.ReadString("Open1"), first);
    // The untitled document has no path, so it gets no entry and third moves up to Open2.
    EXPECT_EQ(m_key.ReadString("Open2"), third) << "the untitled second camera is left out";
    EXPECT_FALSE(HasValue("Open3"));
    EXPECT_TRUE(CQuillmereDoc::GetOpenDocuments().empty());
}

TEST_F(StartupOrder, TheWebServerStartsLastOnAPortOfItsOwnAndServesAReopenedCamerasLivePicture) {
    const std::string camera = WriteCamera("a.qlm", true);
    m_key.WriteString("Open1", camera);
    m_key.WriteDword("HTTPServer", 1);
    // Port 0 lets the server take any free port, which GetPort then reports.
    m_key.WriteDword("HTTPServerPort", 0);
    m_key.WriteString("HttpServerRoot", m_dir.Path().string());

    ASSERT_TRUE(Start({}));
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + camera, "splash time", "main window shown", "web server"}));
    ASSERT_TRUE(m_program.App().GetHttpServer());
    const int port = m_program.App().GetHttpServer()->GetPort();
    ASSERT_NE(port, 0);

    const std::string live = (m_dir / "live.jpg").string();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Doc$1/live.jpg";
    // The camera's first frame may come late on a loaded machine; until then the answer is 404.
    bool served = false;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    // curl -f fails on an error answer such as 404 and then leaves no file, or an empty one.
    // Events run for 100 ms between tries so the camera can deliver its first frame, up to 60 s in
    // all.
    while (!served && std::chrono::steady_clock::now() < giveUp) {
        qm::test::RunWhileServing({"curl", "-s", "-f", "-o", live, "--max-time", "5", url});
        served = std::filesystem::exists(live) && std::filesystem::file_size(live) > 0;
        if (!served) {
            qm::test::RunEventsFor(100ms);
        }
    }
    ASSERT_TRUE(served);
    // identify reports the picture's format, which has to be JPEG.
    EXPECT_EQ(qm::RunChildProcess({"identify", "-format", "%m", live}, "", std::chrono::seconds(30))
                  .output,
              "JPEG");
}

TEST_F(StartupOrder, WithAPasswordTheStartAndAnAlarmsBringToFrontAskForIt) {
    m_key.WriteString("Password", "plain:Gate 7");
    const std::string first = WriteCamera("a.qlm");
    const std::string second = WriteCamera("b.qlm");
    m_key.WriteString("Open1", first);
    m_key.WriteString("Open2", second);

    ASSERT_TRUE(Start({}));
    // A program with a password starts with its main window hidden and locked.
    EXPECT_EQ(m_trace.back(), "main window hidden");
    // The prompt is not part of any start-up step; it comes later, from the event loop.
    EXPECT_TRUE(m_dialogs.asked.empty()) << "the start-up runs to its end before anyone types";
    EXPECT_TRUE(
        RunEventsUntil([this] { return m_dialogs.asked.size() == 1; }, 10s, IdleHandlers::Run))
        << "the start-up's restore asks from the event loop";
    CMainFrame* frame = CMainFrame::Get();
    EXPECT_FALSE(frame->IsShown()) << "Cancel at the start-up's prompt keeps it hidden";
    EXPECT_TRUE(frame->IsLocked());

    // The event loop's first idle time, which lets the last opened camera's window come up.
    m_program.App().ProcessIdle();
    // The first answer differs from the stored password only in case, so the prompt comes again
    // and the second answer unlocks.
    m_dialogs.answers = {{wxID_OK, "gate 7"}, {wxID_OK, "Gate 7"}};
    CQuillmereDoc* camera = CQuillmereDoc::GetOpenDocuments().front();
    CActionHandler::GetServices().bringToForeground(*camera);
    // Right after bringToForeground only the start-up's prompt has been asked; the alarm's prompt
    // also waits for the event loop.
    EXPECT_EQ(m_dialogs.asked, Trace{"password"}) << "nothing is asked inside the motion check";
    EXPECT_TRUE(
        RunEventsUntil([this] { return m_dialogs.asked.size() == 3; }, 10s, IdleHandlers::Run));
    EXPECT_EQ(m_dialogs.asked, (Trace{"password", "password", "password"}));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->IsLocked());
    ASSERT_TRUE(frame->GetActiveChild());
    // The title of the active child window starts with the name of the alarm's camera file.
    EXPECT_EQ(frame->GetActiveChild()->GetTitle().utf8_string().find("a.qlm"), 0u)
        << "the alarm's camera comes to the front";
}

// Storage faults met at the start, each against the real start-up: what the user is told, what
// still opens, and what is on disk afterwards. Faults of a folder are made in private mounts: a
// small tmpfs that fills, or a folder bound read-only.
struct StorageFault {
    const char* name;
    // True for the faults that need mounts of their own, such as a small tmpfs or a read-only
    // bind.
    bool privateMounts;
};

void PrintTo(const StorageFault& fault, std::ostream* out) {
    *out << fault.name;
}

class StorageFaults : public StartupOrder, public testing::WithParamInterface<StorageFault> {
protected:
    std::filesystem::path SettingsFile() const {
        // The settings file that stands in for HKEY_CURRENT_USER.
        return qm::RegistryStore::FilePath(HKEY_CURRENT_USER);
    }

    std::string ReadBytes(const std::filesystem::path& path) const {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // The one notice of the start names every part; no box waited for an answer, and the
    // notice shows once the start-up is over.
    void ExpectToldOnce(const std::vector<std::string>& parts) {
        // Nothing may have gone through a message box, whose answer would have held the start-up.
        EXPECT_TRUE(m_dialogs.told.empty()) << ::testing::PrintToString(m_dialogs.told);
        // One told by the image list's reader comes once the event loop takes it.
        RunEventsUntil([] { return !Notices().empty(); }, 10s);
        const Trace told = Notices();
        // Every fault of one start comes in a single notice, not one notice per fault.
        ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
        for (const std::string& part : parts) {
            EXPECT_NE(told[0].find(part), std::string::npos)
                << "\"" << part << "\" in: " << told[0];
        }
        const CNoticeWindow* window = CNoticeService::Get()->Window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->IsShown());
        EXPECT_FALSE(window->IsModal());
    }

    // The start-up, with the number of cameras it opened.
    void StartExpecting(size_t cameras, const std::vector<std::string>& arguments = {}) {
        ASSERT_TRUE(Start(arguments));
        EXPECT_EQ(CQuillmereDoc::GetOpenDocuments().size(), cameras);
    }
};

TEST_P(StorageFaults, AreToldAndLoseNothing) {
    const StorageFault& fault = GetParam();
    // A case that needs private mounts goes on only when RunInPrivateMounts returns false; on true
    // this run ends here.
    if (fault.privateMounts && qm::test::RunInPrivateMounts()) {
        return;
    }
    const std::string name = fault.name;
    const std::string good = WriteCamera("a.qlm");
    const std::string other = (m_dir / "b.qlm").string();
    const std::filesystem::path settings = SettingsFile();

    if (name == "SettingsFolderReadOnly" || name == "SettingsFolderFull") {
        const bool full = name == "SettingsFolderFull";
        if (full) {
            // A 64 KiB tmpfs over the settings folder is small enough to fill completely.
            qm::test::MountSmallDisk(settings.parent_path(), 64 * 1024);
        }
        // A key of its own: the fixture's was opened in the store the tmpfs now hides.
        ASSERT_TRUE(CRegistry(HKEY_CURRENT_USER).WriteSubKeyString("Open1", good, kProgramKey));
        // The bytes written before the fault, which must be unchanged after the close.
        const std::string before = ReadBytes(settings);
        if (full) {
            qm::test::FillDisk(settings.parent_path());
        } else {
            qm::test::MakeReadOnly(settings.parent_path());
        }
        // The camera still opens although no setting can be saved.
        StartExpecting(1);
        ExpectToldOnce({"cannot be saved", settings.parent_path().string(),
                        full ? "is full" : "is read-only"});
        EXPECT_EQ(CQuillmereDoc::GetOpenDocuments().front()->GetPathName(), good);
        ASSERT_TRUE(Close());
        // Neither the shut-down nor the start-up wrote over the settings file.
        EXPECT_EQ(ReadBytes(settings), before) << "the settings stay as they were";
        return;
    }

    if (name == "SettingsFileCutMidLine" || name == "SettingsFileEmpty") {
        const bool empty = name == "SettingsFileEmpty";
        m_key.WriteString("Open1", good);
        std::string text =
            empty ? "" : ReadBytes(settings) + "\"Open2\"=sz:\"" + other.substr(0, 9);
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
        // With no camera to reopen, the named one opens instead of a new camera.
        StartExpecting(1, empty ? std::vector<std::string>{good} : std::vector<std::string>{});
        ExpectToldOnce(
            {settings.string(), empty ? "it was empty" : "\"Open2\"=sz:\"" + other.substr(0, 9)});
        ASSERT_TRUE(Close());
        bool kept = false;
        // The damaged file has to be kept, with its bytes unchanged, under the settings file's
        // name followed by ".damaged-" and a suffix.
        for (const auto& entry : std::filesystem::directory_iterator(settings.parent_path())) {
            kept = kept || (entry.path().filename().string().starts_with(
                                settings.filename().string() + ".damaged-") &&
                            ReadBytes(entry.path()) == text);
        }
        EXPECT_TRUE(kept) << "the damaged file is kept whole beside the settings";
        // Open1, written again at the close, reaches the new settings file.
        EXPECT_EQ(m_key.ReadString("Open1"), good);
        return;
    }

    if (name.starts_with("CameraFile")) {
        std::string text =
            "[Save Image]\nDirectory = " + (m_dir / "Images").string() + "/\nQuality = 75\n";
        const char* reason = "";
        if (name == "CameraFileEmpty") {
            text.clear();
            reason = "it is empty";
        } else if (name == "CameraFileCut") {
            // Dropping the last 3 characters removes "75\n", so the file ends in "Quality = " with
            // no newline.
            text.resize(text.size() - 3);
            reason = "ends in the middle of a line";
        } else if (name == "CameraFileRandom") {
            // 4096 bytes from a fixed formula, the same on every run, that do not form text.
            text.assign(4096, '\0');
            for (size_t i = 0; i < text.size(); ++i) {
                text[i] = static_cast<char>((i * 7919 + 13) % 256);
            }
            reason = "not text";
        } else {
            // 1 MiB of filler pushes the file over the size limit. This is the only camera case
            // that does not open, as opens below records.
            text += std::string(1024 * 1024, 'x') + "\n";
            reason = "too large to be a camera file";
        }
        std::ofstream(other, std::ios::binary) << text;
        m_key.WriteString("Open1", good);
        m_key.WriteString("Open2", other);
        const bool opens = name != "CameraFileOverTheLimit";
        StartExpecting(opens ? 2 : 1);
        ExpectToldOnce({other, reason});
        ASSERT_TRUE(Close());
        // The program only read the damaged camera file and never rewrote it.
        EXPECT_EQ(ReadBytes(other), text) << "the camera file stays as it was";
        EXPECT_EQ(m_key.ReadString("Open1"), good);
        // The camera stays in the list at the close, so it is tried again at the next start.
        EXPECT_EQ(m_key.ReadString("Open2"), other) << "tried again at the next start";
        return;
    }

    if (name == "ImageDiskFullWithNoMinimum") {
        const std::filesystem::path images = m_dir / "Images";
        // A 256 KiB tmpfs is filled completely before the camera starts saving.
        qm::test::MountSmallDisk(images, 256 * 1024);
        qm::test::FillDisk(images);
        const std::string camera = WriteCamera("c.qlm", true);
        // These lines come after the [Save Image] section written by WriteCamera, so they turn on
        // timed saving every 0.2 with no minimum of free space.
        std::ofstream(camera, std::ios::app)
            << "Enable = 1\nUse Timer = 1\nTimer = 0.2\nMB remain = 0\n";
        m_key.WriteString("Open1", camera);
        StartExpecting(1);
        CQuillmereDoc* doc = CQuillmereDoc::GetOpenDocuments().front();
        ASSERT_TRUE(doc->m_actionHandler.IsRunning() || doc->m_actionHandler.Start());
        // Several pictures fail, each logged with its path; the user hears of it once.
        const std::string log = CAppServices::GetAppDir() + "QLM_Err.log";
        // Counts the lines of the error log that name the image folder, one per picture that
        // failed.
        const auto failures = [&] {
            std::ifstream lines(log);
            int count = 0;
            for (std::string line; std::getline(lines, line);) {
                count += line.find(images.string()) != std::string::npos;
            }
            return count;
        };
        // At least four failures have to be logged while the user gets a single notice.
        EXPECT_TRUE(RunEventsUntil([&] { return failures() >= 4 && !Notices().empty(); }, 60s,
                                   IdleHandlers::Run));
        ExpectToldOnce({"could not be written", images.string(), "No space left on device"});
        // Listed are the pictures on disk and the newest, still waiting to be written.
        for (const auto& record : doc->GetImages()) {
            // A listed picture is either on disk, marked to be deleted, or still waiting to be
            // saved.
            EXPECT_TRUE((record->m_flags.load() & (IEF_DELETE | IEF_SAVEPENDING)) ||
                        std::filesystem::exists(record->GetFullPath()))
                << record->GetRelativePath() << " is listed but not on disk";
        }
        ASSERT_TRUE(Close());
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(images)) {
            left.push_back(entry.path().filename().string());
        }
        // The only file left is the one named filler, so no picture written in part was left
        // behind.
        EXPECT_EQ(left, std::vector<std::string>{"filler"}) << "no half picture is left";
        return;
    }

    // The pending-work list of the image folder.
    const std::filesystem::path images = m_dir / "Images";
    std::filesystem::create_directories(images);
    // A bitmap file of two bytes lies in the image folder beside the list.
    std::ofstream(images / "ts_24-12-14_02-03-06.bmp") << "BM";
    std::string list;
    if (name == "PendingListFiftyThousandLines") {
        // 50000 CRLF lines name files under gone/ that do not exist; the list is long but well
        // formed.
        list = "[Todo]\r\n";
        for (int line = 0; line < 50000; ++line) {
            list += "gone/ts_24-12-14_02-03-06." + std::to_string(line) + ".jpg = 2\r\n";
        }
    } else {
        // 256 KiB from the same fixed formula as the random camera file, which makes the list
        // junk.
        list.assign(256 * 1024, '\0');
        for (size_t i = 0; i < list.size(); ++i) {
            list[i] = static_cast<char>((i * 7919 + 13) % 256);
        }
    }
    std::ofstream(images / "Toto.txt", std::ios::binary) << list;
    m_key.WriteString("Open1", good);
    StartExpecting(1);
    // In both cases the program takes the list out of the folder.
    EXPECT_TRUE(RunEventsUntil([&] { return !std::filesystem::exists(images / "Toto.txt"); }, 60s,
                               IdleHandlers::Run));
    if (name == "PendingListFiftyThousandLines") {
        // A long, well-formed list is worked through without telling the user anything.
        EXPECT_TRUE(m_dialogs.told.empty()) << ::testing::PrintToString(m_dialogs.told);
        EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
    } else {
        ExpectToldOnce({(images / "Toto.txt").string(), "are not the program's"});
        // The junk list is moved aside to a ".refused" file with its bytes unchanged.
        EXPECT_EQ(ReadBytes(images / "Toto.txt.refused"), list);
    }
    ASSERT_TRUE(Close());
}

// Each case is named after its fault, so a failure names the fault that caused it.
INSTANTIATE_TEST_SUITE_P(Table, StorageFaults,
                         testing::Values(StorageFault{"SettingsFolderReadOnly", true},
                                         StorageFault{"SettingsFolderFull", true},
                                         StorageFault{"SettingsFileCutMidLine", false},
                                         StorageFault{"SettingsFileEmpty", false},
                                         StorageFault{"CameraFileEmpty", false},
                                         StorageFault{"CameraFileCut", false},
                                         StorageFault{"CameraFileRandom", false},
                                         StorageFault{"CameraFileOverTheLimit", false},
                                         StorageFault{"ImageDiskFullWithNoMinimum", true},
                                         StorageFault{"PendingListFiftyThousandLines", false},
                                         StorageFault{"PendingListJunk", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
