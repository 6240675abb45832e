#include "engine/quillmere_doc.h"
#include "netservices/gui/http_server.h"
#include "netservices/gui/http_test_client.h"
#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/xdg_folders.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/quillmere_app.h"
#include "shell/startup_steps.h"
#include "support/fake_program.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <wx/docview.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

namespace {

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

wxTextCtrl* FindTextField(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
            return field;
        }
        if (wxTextCtrl* field = FindTextField(child)) {
            return field;
        }
    }
    return nullptr;
}

// Answers each modal dialog in turn: the password prompt gets its text typed first, a save
// prompt is a message box. Once the answers are used up every dialog is cancelled.
class DialogAnswers : public wxModalDialogHook {
public:
    struct Answer {
        int button;
        std::string typed;
    };
    std::deque<Answer> answers;
    // "password" or "save" for each dialog, in order.
    Trace asked;

protected:
    int Enter(wxDialog* dialog) override {
        Answer answer{wxID_CANCEL, ""};
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (wxTextCtrl* field = FindTextField(dialog)) {
            asked.push_back("password");
            field->SetValue(wxString::FromUTF8(answer.typed));
        } else {
            EXPECT_TRUE(dynamic_cast<wxMessageDialogBase*>(dialog)) << "an unexpected dialog";
            asked.push_back("save");
        }
        return answer.button;
    }
    void Exit(wxDialog*) override {}
};

// Runs the program's own start-up and shut-down inside the test process, with a step runner
// that writes each step into one trace: a step's name, "failed" after a step that did not work,
// the main window's state after it was shown.
class StartupOrder : public testing::Test {
protected:
    void SetUp() override {
        CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        m_dialogs.Register();
        qm::InstallStartupStepRunner([this](const std::string& name, const qm::StartupStep& step) {
            if (kNotedOnly.count(name)) {
                m_trace.push_back(name);
                return true;
            }
            const bool worked = step();
            std::string entry = worked ? name : name + " failed";
            if (name == "main window") {
                entry += CMainFrame::Get()->IsShown() ? " shown" : " hidden";
            }
            m_trace.push_back(entry);
            return worked;
        });
    }

    void TearDown() override {
        if (m_app && CMainFrame::Get()) {
            m_dialogs.answers.assign(8, {wxID_NO, ""});
            Close();
        }
        EndApp();
        m_dialogs.Unregister();
        qm::InstallStartupStepRunner({});
    }

    std::string WriteCamera(const std::string& name, bool testPattern = false) {
        const std::string path = (m_dir / name).string();
        std::ofstream file(path);
        if (testPattern) {
            file << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n";
        }
        file << "[Save Image]\nDirectory = " << (m_dir / "Images").string() << "/\n";
        return path;
    }

    // The start-up with the given command line, as the program's main runs it, in an application
    // of its own. Each application keeps the id of the idle source it added: the waiting events
    // run before either takes the other's place, or the one left would never add one again.
    BOOL Start(const std::vector<std::string>& arguments) {
        wxYield();
        m_previousApp = wxApp::GetInstance();
        m_app = std::make_unique<CQuillmereApp>();
        wxApp::SetInstance(m_app.get());
        m_arguments = {"quillmere"};
        m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
        m_argv.clear();
        for (std::string& argument : m_arguments) {
            m_argv.push_back(argument.data());
        }
        m_argv.push_back(nullptr);
        m_app->argc = static_cast<int>(m_arguments.size());
        m_app->argv.Init(m_app->argc, m_argv.data());
        return m_app->InitInstance();
    }

    // Closes the main window as the user does; when it closed, the program ends as after its
    // last window. True when it closed.
    bool Close() {
        const bool closed = CMainFrame::Get()->Close(false);
        if (closed) {
            m_app->ProcessIdle();
            m_app->ExitInstance();
        }
        return closed;
    }

    void EndApp() {
        if (m_app) {
            wxYield();
            m_app.reset();
            wxApp::SetInstance(m_previousApp);
        }
    }

    // Everything after the start-up: the trace from its first step after "main window".
    Trace AfterStart() const {
        auto shown = std::find_if(m_trace.begin(), m_trace.end(), [](const std::string& step) {
            return step.rfind("main window", 0) == 0;
        });
        return shown == m_trace.end() ? Trace{} : Trace(shown + 1, m_trace.end());
    }

    bool HasValue(const std::string& name) const {
        BYTE buffer[64];
        DWORD size = sizeof buffer;
        return m_key.ReadBinary(name, buffer, size) || !m_key.ReadString(name).empty();
    }

    qm::test::TempDir m_dir;
    CRegistry m_key{HKEY_CURRENT_USER};
    Trace m_trace;
    DialogAnswers m_dialogs;
    std::unique_ptr<CQuillmereApp> m_app;
    wxAppConsole* m_previousApp = nullptr;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
};

TEST_F(StartupOrder, DeinstallEndsTheStartBeforeTheSoundLibraryAndTheSplash) {
    m_key.WriteString("Open1", WriteCamera("a.qlm"));
    EXPECT_FALSE(Start({"/DEINSTALL"}));
    EXPECT_EQ(m_trace, Trace{"uninstall"});
    EXPECT_EQ(CMainFrame::Get(), nullptr);
    EXPECT_TRUE(CQuillmereDoc::GetOpenDocuments().empty());
}

TEST_F(StartupOrder, ThePreviousRunsCamerasReopenAfterTheServicesAndTheDeletedSecondIsDropped) {
    const std::string first = WriteCamera("a.qlm");
    const std::string third = WriteCamera("c.qlm");
    const std::string deleted = (m_dir / "b.qlm").string();
    m_key.WriteString("Open1", first);
    m_key.WriteString("Open2", deleted);
    m_key.WriteString("Open3", third);

    ASSERT_TRUE(Start({}));
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + first, "open " + deleted + " failed", "open " + third,
                              "splash time", "main window shown"}));
    EXPECT_EQ(CQuillmereDoc::GetOpenDocuments().size(), 2u);
    EXPECT_FALSE(HasValue("Open2"));
    // Every start registers the camera files with the desktop, not only "/install".
    EXPECT_NE(qm::test::ReadFile(qm::XdgDataHome() / "mime/globs2").find(":*.qlm"),
              std::string::npos);

    ASSERT_TRUE(Close());
    EXPECT_TRUE(m_dialogs.asked.empty());
    EXPECT_EQ(AfterStart(), (Trace{"unload sound library", "remove services"}));
    EXPECT_EQ(m_key.ReadString("Open1"), first);
    EXPECT_EQ(m_key.ReadString("Open2"), third);
    EXPECT_FALSE(HasValue("Open3"));
}

// The previous run's cameras take the place of the named file, as they do of a new camera.
TEST_F(StartupOrder, InstallGoesOnAndReopensThePreviousRunInPlaceOfTheNamedFile) {
    const std::string previous = WriteCamera("a.qlm");
    m_key.WriteString("Open1", previous);

    ASSERT_TRUE(Start({"/install", WriteCamera("named.qlm")}));
    EXPECT_EQ(m_trace, (Trace{"install", "sound library", "splash", "document type", "services",
                              "open " + previous, "splash time", "main window shown"}));
}

TEST_F(StartupOrder, ANamedFileThatDoesNotOpenEndsTheStartBeforeTheMainWindowShows) {
    m_key.WriteString("Open1", WriteCamera("a.qlm"));
    const std::string missing = (m_dir / "gone.qlm").string();

    EXPECT_FALSE(Start({missing}));
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + missing + " failed", "splash time"}));
}

struct StartListCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* mainWindow;
};

void PrintTo(const StartListCase& c, std::ostream* out) {
    *out << c.name;
}

class StartListOrder : public StartupOrder, public testing::WithParamInterface<StartListCase> {};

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
    EXPECT_EQ(m_key.ReadString("AutoStart2"), third);
    EXPECT_FALSE(HasValue("AutoStart3"));
}

INSTANTIATE_TEST_SUITE_P(Table, StartListOrder,
                         testing::Values(StartListCase{"quiet", {"/a"}, "hidden"},
                                         StartListCase{"shown", {"/A", "/s"}, "shown"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupOrder, ACancelledCloseKeepsEverythingRunningAndTheCloseHangsUpEachLock) {
    qm::test::FakeProgram nmcli("nmcli", kFakeNmcli);
    const std::string first = WriteCamera("a.qlm", true);
    const std::string third = WriteCamera("c.qlm");
    ASSERT_TRUE(Start({first}));
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    wxDocument* untitled = manager->CreateDocument(wxEmptyString, wxDOC_NEW);
    ASSERT_TRUE(untitled);
    untitled->Modify(true);
    ASSERT_TRUE(manager->CreateDocument(wxString::FromUTF8(third), wxDOC_SILENT));
    CQuillmereDoc* camera = CQuillmereDoc::GetOpenDocuments().front();
    ASSERT_TRUE(camera->m_actionHandler.IsRunning() || camera->m_actionHandler.Start());
    std::string result;
    ASSERT_TRUE(m_app->Dial("Mobile", "user", "", "", result));
    ASSERT_TRUE(m_app->Dial("Mobile", "user", "", "", result));

    m_dialogs.answers = {{wxID_CANCEL, ""}};
    EXPECT_FALSE(Close());
    EXPECT_EQ(m_dialogs.asked, Trace{"save"});
    EXPECT_TRUE(AfterStart().empty());
    EXPECT_TRUE(camera->m_actionHandler.IsRunning()) << "the stopped camera runs again";
    EXPECT_EQ(m_app->GetDialUpManager().GetLockCount(), 2);
    EXPECT_EQ(nmcli.Read("calls"), "--wait 90 connection up id Mobile\n");
    EXPECT_EQ(CQuillmereDoc::GetOpenDocuments().size(), 3u);

    m_dialogs.answers = {{wxID_NO, ""}};
    ASSERT_TRUE(Close());
    EXPECT_EQ(m_dialogs.asked, (Trace{"save", "save"}));
    EXPECT_EQ(AfterStart(),
              (Trace{"hang up", "hang up", "unload sound library", "remove services"}));
    EXPECT_EQ(nmcli.Read("calls"),
              "--wait 90 connection up id Mobile\nconnection down id Mobile\n");
    EXPECT_EQ(m_key.ReadString("Open1"), first);
    EXPECT_EQ(m_key.ReadString("Open2"), third) << "the untitled second camera is left out";
    EXPECT_FALSE(HasValue("Open3"));
    EXPECT_TRUE(CQuillmereDoc::GetOpenDocuments().empty());
}

TEST_F(StartupOrder, TheWebServerStartsLastOnAPortOfItsOwnAndServesAReopenedCamerasLivePicture) {
    const std::string camera = WriteCamera("a.qlm", true);
    m_key.WriteString("Open1", camera);
    m_key.WriteDword("HTTPServer", 1);
    m_key.WriteDword("HTTPServerPort", 0);
    m_key.WriteString("HttpServerRoot", m_dir.Path().string());

    ASSERT_TRUE(Start({}));
    EXPECT_EQ(m_trace, (Trace{"sound library", "splash", "document type", "services",
                              "open " + camera, "splash time", "main window shown", "web server"}));
    ASSERT_TRUE(m_app->GetHttpServer());
    const int port = m_app->GetHttpServer()->GetPort();
    ASSERT_NE(port, 0);

    const std::string live = (m_dir / "live.jpg").string();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Doc$1/live.jpg";
    bool served = false;
    for (int attempt = 0; attempt < 20 && !served; ++attempt) {
        qm::test::RunWhileServing({"curl", "-s", "-f", "-o", live, "--max-time", "5", url});
        served = std::filesystem::exists(live) && std::filesystem::file_size(live) > 0;
    }
    ASSERT_TRUE(served);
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
    EXPECT_EQ(m_trace.back(), "main window hidden") << "Cancel at the start-up's prompt hides it";
    EXPECT_EQ(m_dialogs.asked, Trace{"password"});
    CMainFrame* frame = CMainFrame::Get();
    EXPECT_TRUE(frame->IsLocked());

    m_dialogs.answers = {{wxID_OK, "gate 7"}, {wxID_OK, "Gate 7"}};
    CQuillmereDoc* camera = CQuillmereDoc::GetOpenDocuments().front();
    CActionHandler::GetServices().bringToForeground(*camera);
    EXPECT_EQ(m_dialogs.asked, (Trace{"password", "password", "password"}));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->IsLocked());
    ASSERT_TRUE(frame->GetActiveChild());
    EXPECT_EQ(frame->GetActiveChild()->GetTitle().utf8_string().find("a.qlm"), 0u)
        << "the alarm's camera comes to the front";
}

} // namespace
