/*
 * Tests the program settings sheet through its taskbar page (index 0) and its web server page
 * (index 1), with real storage and a real web server. The fixture records every message box and
 * notice, counts taskbar reloads, and remakes or drops m_server whenever the sheet asks for a
 * server restart. So each test can press Apply or OK, then check the running server with curl and
 * the stored values through m_key and the raw store file. MakeSheet gives a fresh sheet that reads
 * what is stored; Open shows the sheet and activates a page.
 */
#include "engine/app_services.h"
#include "netservices/gui/http_server.h"
#include "netservices/gui/http_test_client.h"
#include "netservices/http_document_camera.h"
#include "netservices/http_password.h"
#include "netservices/http_server_settings.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/registry_store.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "settings/gui/prog_prop_http_server.h"
#include "settings/gui/prog_prop_sheed.h"
#include "settings/gui/prog_prop_taskbar.h"
#include "settings/gui/stored_password.h"
#include "shell/program_password.h"
#include "support/file_text.h"
#include "support/held_port.h"
#include "support/private_mounts.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace {

using qm::test::RunWhileServing;
using qm::test::TempDir;

// Serves both as the profile key and as the key m_key creates, so m_key reads back what the pages
// write.
const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// Raw bytes of the file behind the current-user store; tests compare two snapshots to show nothing
// was written, or search it for a plain password.
std::string StoreBytes() {
    return qm::test::ReadFile(qm::RegistryStore::FilePath(HKEY_CURRENT_USER));
}

using qm::test::HeldPort;

// The temporary HeldPort ends with this statement, so the port is no longer held once the number
// comes back; APortInUse keeps one alive to make its port busy.
int FreePort() {
    return HeldPort().Port();
}

// The sheet over the test's own web server and tray; message boxes are recorded.
class ProgramSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before the key is created and the sheet made, so the pages and the fixture share one
        // key.
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        // What the user is told, by a box or by a notice.
        qm::InstallUserServices(
            {.messageBox =
                 [this](const std::string& text, UINT) {
                     m_messages.push_back(text);
                     // Every message box is answered OK, so no dialog waits for input.
                     return qm::IDOK;
                 },
             .notice = [this](const qm::Notice& notice) { m_messages.push_back(notice.text); }});
        MakeSheet();
    }
    void MakeSheet() {
        // The old sheet is released before the new one is made.
        m_sheet.reset();
        ProgramSettingsTargets targets;
        // Apply reaches the rest of the program through these targets: a counter for the tray, and
        // m_server, made over m_cameras when enabled and dropped when not.
        targets.reloadTaskbar = [this] { ++m_taskbarReloads; };
        targets.restartHttpServer = [this](bool enabled) {
            if (enabled) {
                RemakeHttpServer(m_server, &m_cameras);
            } else {
                m_server.reset();
            }
        };
        m_sheet = std::make_unique<CProgPropSheed>("Program Settings", nullptr, 0, targets);
    }
    void TearDown() override {
        // The sheet and server go first and the user services are cleared last, since the
        // installed callbacks capture this fixture.
        m_sheet.reset();
        m_server.reset();
        qm::InstallUserServices({});
    }

    // Shows the sheet without a modal loop, with the page active and built.
    template <class Page> Page& Open(Page* page, int index) {
        m_sheet->Show();
        // Activating the page builds it; the reference returned is the sheet's own page member.
        EXPECT_TRUE(m_sheet->SetActivePage(index));
        return *page;
    }
    CProgPropTaskbar& Taskbar() { return Open(m_sheet->m_taskbarPage, 0); }
    CProgPropHttpServer& Server() { return Open(m_sheet->m_httpServerPage, 1); }

    static wxTextCtrl* Edit(wxWindow& page, int id) {
        return static_cast<wxTextCtrl*>(page.FindWindow(id));
    }
    static wxCheckBox* Check(wxWindow& page, int id) {
        return static_cast<wxCheckBox*>(page.FindWindow(id));
    }
    // As the user does it: the check box changes and tells the page.
    static void Click(wxWindow& page, int id, bool checked) {
        // wxCheckBox::SetValue sends no event, so the checkbox event is built with the new state
        // in its int and processed for the page's handler.
        Check(page, id)->SetValue(checked);
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetInt(checked);
        click.SetEventObject(Check(page, id));
        Check(page, id)->ProcessWindowEvent(click);
    }

    void SetUpServerPage(int port, const std::string& password) {
        CProgPropHttpServer& page = Server();
        Click(page, CProgPropHttpServer::IDC_ENABLE, true);
        Edit(page, CProgPropHttpServer::IDC_PORT)->SetValue(std::to_string(port));
        Edit(page, CProgPropHttpServer::IDC_ROOT)
            ->SetValue((qm::test::SourceDir() / "resources/HttpRoot").string());
        // An empty password leaves the field as the page loaded it.
        if (!password.empty()) {
            Edit(page, CProgPropHttpServer::IDC_PASSWORD)->SetValue(password);
        }
    }

    // curl's status for the path, or 0 when nothing answered.
    int CurlStatus(int port, const std::string& path, std::string* location = nullptr) {
        // -i puts the status line and headers before the body, and --max-time limits a server that
        // never answers.
        const std::string answer =
            RunWhileServing({"curl", "-s", "-i", "--max-time", "20",
                             "http://127.0.0.1:" + std::to_string(port) + path});
        if (location) {
            // The header value runs from after "Location: ", ten characters, up to the next
            // carriage return.
            const auto start = answer.find("Location: ");
            *location = start == std::string::npos
                            ? std::string()
                            : answer.substr(start + 10, answer.find('\r', start) - start - 10);
        }
        // In a status line such as "HTTP/1.0 302 Found" the code sits at offsets 9 to 11; empty or
        // other output gives 0.
        return answer.rfind("HTTP/1.", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    }

    CRegistry m_key{HKEY_CURRENT_USER};
    // The cameras the remade server serves; no camera is added here.
    CDocumentCameraDirectory m_cameras;
    std::unique_ptr<CHttpServer> m_server;
    std::unique_ptr<CProgPropSheed> m_sheet;
    std::vector<std::string> m_messages;
    int m_taskbarReloads = 0;
};

TEST_F(ProgramSettingsTest, ServerFromApplyIsJudgedByCurlAndDisablingStopsIt) {
    const int port = FreePort();
    SetUpServerPage(port, "gate 7");
    ASSERT_TRUE(m_sheet->PressApply());
    ASSERT_NE(m_server, nullptr) << (m_messages.empty() ? "" : m_messages.front());
    std::string location;
    // Without the password the page redirects to the login page, with the wanted path as Target.
    EXPECT_EQ(CurlStatus(port, "/index.htm", &location), 302);
    EXPECT_EQ(location, "/login.htm?Target=/index.htm");
    // The password in the query string, its space encoded as %20, opens the page.
    EXPECT_EQ(CurlStatus(port, "/index.htm?Password=gate%207"), 200);
    const std::string stored = m_key.ReadString("HttpServerPassword");
    EXPECT_TRUE(IsHttpPasswordHash(stored));
    EXPECT_TRUE(VerifyHttpPassword(stored, "gate 7"));
    // Only a hash is stored; the plain password appears nowhere in the store file.
    EXPECT_EQ(StoreBytes().find("gate 7"), std::string::npos);
    EXPECT_EQ(Edit(Server(), CProgPropHttpServer::IDC_PASSWORD)->GetValue(),
              kStoredPasswordPlaceholder);
    // The homepage field shows the address made from the server name field and the port.
    EXPECT_EQ(
        Edit(Server(), CProgPropHttpServer::IDC_HOMEPAGE)->GetValue().utf8_string(),
        HttpServerHomepage(
            Edit(Server(), CProgPropHttpServer::IDC_SERVER_NAME)->GetValue().utf8_string(), port));

    // Disabling and applying calls restartHttpServer(false), which drops the server; HTTPServer is
    // stored as 0, and the read starts from 1 so the 0 must come from the store.
    Click(Server(), CProgPropHttpServer::IDC_ENABLE, false);
    ASSERT_TRUE(m_sheet->PressApply());
    EXPECT_EQ(m_server, nullptr);
    EXPECT_EQ(CurlStatus(port, "/index.htm"), 0) << "nothing listens any more";
    DWORD enabled = 1;
    EXPECT_TRUE(m_key.ReadDword("HTTPServer", enabled));
    EXPECT_EQ(enabled, 0u);
}

// A web root the server cannot read from is refused at Apply and at OK with its reason, the
// field given the focus and nothing written; a disabled server takes it as it is.
TEST_F(ProgramSettingsTest, AWebRootThatIsNoReadableFolderIsRefusedAtApplyAndOk) {
    TempDir dir;
    // A regular file, to be refused as a root that is not a folder.
    std::ofstream(dir / "file.txt") << "no folder";
    const struct {
        std::string root;
        const char* reason;
    } refused[] = {
        {(dir / "missing").string(), "No such file or directory"},
        {(dir / "file.txt").string(), "Not a directory"},
    };
    const int port = FreePort();
    SetUpServerPage(port, "");
    CProgPropHttpServer& page = Server();
    // The page's error label, found by name; it shows the reason for a refused field.
    wxWindow* error = page.FindWindow(CProgPropHttpServer::kFieldErrorName);
    for (const auto& c : refused) {
        // A snapshot for each case, so a write by either Apply or OK would show.
        const std::string before = StoreBytes();
        Edit(page, CProgPropHttpServer::IDC_ROOT)->SetValue(wxString::FromUTF8(c.root));
        EXPECT_FALSE(m_sheet->PressApply()) << c.root;
        // OK is refused like Apply and leaves the sheet open on the web server page.
        EXPECT_FALSE(m_sheet->PressOk()) << c.root;
        EXPECT_TRUE(m_sheet->IsShown()) << c.root;
        EXPECT_EQ(m_sheet->GetActivePage(), &page) << c.root;
        // The line wraps where the page ends.
        wxString shown = error->GetLabel();
        shown.Replace("\n", " ");
        EXPECT_EQ(shown.utf8_string(), "The root directory cannot be used (" + c.root + ": " +
                                           c.reason + "). Choose a folder the web server can read.")
            << c.root;
        EXPECT_EQ(wxWindow::FindFocus(), page.FindWindow(CProgPropHttpServer::IDC_ROOT));
        EXPECT_EQ(StoreBytes(), before) << c.root << ": nothing may be written";
        EXPECT_EQ(m_server, nullptr);
    }

    // With the server disabled, the same unusable root is accepted and stored as typed, the label
    // is cleared, and no message appears.
    Click(page, CProgPropHttpServer::IDC_ENABLE, false);
    EXPECT_TRUE(m_sheet->PressApply()) << "a disabled server's root is not checked";
    EXPECT_EQ(error->GetLabel(), "");
    EXPECT_EQ(m_key.ReadString("HttpServerRoot"), (dir / "file.txt").string());
    EXPECT_TRUE(m_messages.empty());
}

// A web root without an index page: the server's answer, judged by curl, is 404 with the reason
// instead of an empty page, and the user is told once where the template is named.
TEST_F(ProgramSettingsTest, AWebRootWithoutItsIndexPageAnswersWhyAndTellsWhereToChooseIt) {
    // An empty folder: readable, but it has no index.htm.
    TempDir root;
    const int port = FreePort();
    SetUpServerPage(port, "");
    Edit(Server(), CProgPropHttpServer::IDC_ROOT)->SetValue(root.Path().string());
    ASSERT_TRUE(m_sheet->PressApply());
    ASSERT_NE(m_server, nullptr);
    for (int asked = 0; asked < 2; ++asked) {
        const std::string answer =
            RunWhileServing({"curl", "-s", "-i", "--max-time", "20",
                             "http://127.0.0.1:" + std::to_string(port) + "/index.htm"});
        // Each answer is a 404 whose body, after the blank line that ends the headers, gives the
        // reason.
        EXPECT_EQ(answer.rfind("HTTP/1.0 404", 0), 0u) << answer;
        EXPECT_NE(answer.find("\r\n\r\nThe page template index.htm cannot be read (No such file "
                              "or directory)."),
                  std::string::npos)
            << answer;
    }
    // Two requests, one message: the user is told only once.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              "The web server's page template " + (root / "index.htm").string() +
                  " cannot be read (No such file or directory). The web server answers the pages "
                  "made from it with an error until it can; choose the \"Root directory\" on the "
                  "web server page of the Program Settings.");
}

// Apply or OK without a change keeps every browser logged in; a new password, or another port,
// logs everybody out.
TEST_F(ProgramSettingsTest, SessionsLastUntilThePasswordOrTheAddressChanges) {
    const int port = FreePort();
    SetUpServerPage(port, "gate 7");
    ASSERT_TRUE(m_sheet->PressApply());
    TempDir jar;
    const std::string cookies = (jar / "cookies").string();
    // curl keeps the session cookie in one jar across calls, throws the body away and prints only
    // the status code, which the lambda returns.
    auto status = [&](int at, const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"curl", "-s",           "-o",         "/dev/null",
                                              "-w",   "%{http_code}", "--max-time", "20",
                                              "-b",   cookies,        "-c",         cookies};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("http://127.0.0.1:" + std::to_string(at) + "/pictures.js");
        return RunWhileServing(arguments);
    };
    // -G sends the -d data as the query, logging in with the form-encoded password; the next
    // request carries only the cookie.
    ASSERT_EQ(status(port, {"-d", "Password=gate+7", "-G"}), "200");
    ASSERT_EQ(status(port, {}), "200");
    ASSERT_TRUE(m_sheet->PressApply());
    EXPECT_EQ(status(port, {}), "200") << "Apply without a change";
    ASSERT_TRUE(m_sheet->PressOk());
    EXPECT_EQ(status(port, {}), "200") << "OK without a change";

    // A fresh sheet after OK; a new password applied logs the cookie out, so the request is
    // redirected.
    MakeSheet();
    Edit(Server(), CProgPropHttpServer::IDC_PASSWORD)->SetValue("gate 8");
    ASSERT_TRUE(m_sheet->PressApply());
    EXPECT_EQ(status(port, {}), "302") << "a new password";
    ASSERT_EQ(status(port, {"-d", "Password=gate+8", "-G"}), "200");
    // After logging in with the new password, moving to another port logs the cookie out again.
    const int otherPort = FreePort();
    Edit(Server(), CProgPropHttpServer::IDC_PORT)->SetValue(std::to_string(otherPort));
    ASSERT_TRUE(m_sheet->PressApply());
    EXPECT_EQ(status(otherPort, {}), "302") << "another address";
}

// A client still downloading when Apply remakes the server loses its connection, nothing more.
TEST_F(ProgramSettingsTest, ApplyWhileADownloadRunsRemakesTheServerSafely) {
    TempDir root;
    // The root has an index.htm, so the new server can answer 200 afterwards.
    std::ofstream(root / "index.htm") << "<html>index</html>";
    std::ofstream(root / "big.bin", std::ios::binary) << std::string(8 * 1024 * 1024, 'b');
    const int port = FreePort();
    SetUpServerPage(port, "");
    Edit(Server(), CProgPropHttpServer::IDC_ROOT)->SetValue(root.Path().string());
    ASSERT_TRUE(m_sheet->PressApply());
    ASSERT_NE(m_server, nullptr);
    const std::string received = (root / "received").string();
    // The download runs on its own thread, with a 60-second limit for the child, while this thread
    // pumps events; -w prints the bytes received.
    std::future<qm::ChildOutcome> download = std::async(std::launch::async, [port, received] {
        return qm::RunChildProcess({"curl", "-s", "-o", received, "--limit-rate", "500k",
                                    "--max-time", "30", "-w", "%{size_download}",
                                    "http://127.0.0.1:" + std::to_string(port) + "/big.bin"},
                                   "", std::chrono::seconds(60));
    });
    // Apply once the first bytes have arrived.
    const auto started = std::chrono::steady_clock::now();
    // Keeps pumping while the received file is missing or empty, for at most 20 seconds.
    qm::test::PumpWhile([&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(received, error);
        return (error || size == 0) &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(20);
    });
    ASSERT_TRUE(m_sheet->PressApply());
    // Whether the client got every byte the old server had handed to the system or fewer, its
    // transfer ends, and the new server answers. The whole file at this rate takes about 16 s,
    // so only a connection left hanging runs into curl's own 30 s limit (exit 28).
    const qm::ChildOutcome outcome = qm::test::PumpUntil(download);
    // The child must have ended by exiting; status is its exit code.
    ASSERT_EQ(outcome.end, qm::ChildOutcome::End::Exited) << outcome.status;
    EXPECT_NE(outcome.status, 28) << "the old server's connection hung";
    ASSERT_NE(m_server, nullptr);
    EXPECT_EQ(CurlStatus(port, "/index.htm"), 200) << "the new server answers";
}

TEST_F(ProgramSettingsTest, APortInUseShowsItsMessageAndLeavesNoServer) {
    // Holds the port for the whole test, so the server cannot take it.
    HeldPort held;
    SetUpServerPage(held.Port(), "");
    ASSERT_TRUE(m_sheet->PressApply());
    EXPECT_EQ(m_server, nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    // The single message is the string-table text formatted with the busy port.
    EXPECT_EQ(m_messages.front(), qm::FormatString(1602, held.Port()));
}

TEST_F(ProgramSettingsTest, OnlyDecimalPortsFromOneTo65535AreTakenWhileEnabled) {
    CProgPropHttpServer& page = Server();
    Click(page, CProgPropHttpServer::IDC_ENABLE, true);
    struct Row {
        const char* port;
        bool taken;
    };
    // 0 and 65536 are out of range, -1 has a sign, 80x has letters and the empty string has no
    // digits; only 1 and 65535 are accepted.
    constexpr Row kRows[] = {{"0", false}, {"-1", false}, {"65536", false}, {"80x", false},
                             {"", false},  {"1", true},   {"65535", true}};
    for (const Row& row : kRows) {
        const std::string before = StoreBytes();
        Edit(page, CProgPropHttpServer::IDC_PORT)->SetValue(row.port);
        EXPECT_EQ(m_sheet->PressApply(), row.taken) << row.port;
        if (row.taken) {
            DWORD port = 0;
            EXPECT_TRUE(m_key.ReadDword("HttpServerPort", port));
            EXPECT_EQ(std::to_string(port), row.port);
        } else {
            EXPECT_EQ(StoreBytes(), before) << row.port << ": nothing may be written";
        }
    }
    // The last accepted value, 65535, stays stored when a disabled server's port field is ignored.
    Click(page, CProgPropHttpServer::IDC_ENABLE, false);
    Edit(page, CProgPropHttpServer::IDC_PORT)->SetValue("80x");
    EXPECT_TRUE(m_sheet->PressApply()) << "a disabled server's port is not checked";
    DWORD port = 0;
    EXPECT_TRUE(m_key.ReadDword("HttpServerPort", port));
    EXPECT_EQ(port, 65535u) << "and the stored one stays";
}

TEST_F(ProgramSettingsTest, ShortOrMissingLoginTimeoutBecomes900) {
    struct Row {
        bool present;
        DWORD stored;
        DWORD after;
    };
    // A missing value or one below 5 becomes 900: 3 and 4 are replaced, 5 and 60 are kept.
    constexpr Row kRows[] = {
        {false, 0, 900}, {true, 3, 900}, {true, 4, 900}, {true, 5, 5}, {true, 60, 60}};
    for (const Row& row : kRows) {
        if (row.present) {
            m_key.WriteDword("HttpServerTimeout", row.stored);
        } else {
            m_key.DeleteValue("HttpServerTimeout");
        }
        // The server is disabled each round, so Apply stores the settings without starting a
        // server.
        Click(Server(), CProgPropHttpServer::IDC_ENABLE, false);
        ASSERT_TRUE(m_sheet->PressApply());
        DWORD timeout = 0;
        EXPECT_TRUE(m_key.ReadDword("HttpServerTimeout", timeout));
        EXPECT_EQ(timeout, row.after) << row.stored;
    }
}

TEST_F(ProgramSettingsTest, OlderWebPasswordFormsWorkBeforeAndAfterAnUntouchedApply) {
    // Two older stored forms, one prefixed with plain: and one bare text; both verify against pw
    // 1.
    for (const char* stored : {"plain:pw 1", "pw 1"}) {
        m_key.WriteString("HttpServerPassword", stored);
        EXPECT_TRUE(VerifyHttpPassword(LoadHttpServerSettings().passwordHash, "pw 1")) << stored;
        m_key.WriteString("HttpServerPassword", stored);
        MakeSheet();
        CProgPropHttpServer& page = Server();
        EXPECT_EQ(Edit(page, CProgPropHttpServer::IDC_PASSWORD)->GetValue(),
                  kStoredPasswordPlaceholder);
        Click(page, CProgPropHttpServer::IDC_ENABLE, false);
        ASSERT_TRUE(m_sheet->PressApply());
        // An untouched Apply rewrites the older form as a hash that still verifies.
        EXPECT_TRUE(IsHttpPasswordHash(m_key.ReadString("HttpServerPassword"))) << stored;
        EXPECT_TRUE(VerifyHttpPassword(LoadHttpServerSettings().passwordHash, "pw 1")) << stored;
    }
    // Emptying the field and applying stores an empty string.
    Edit(Server(), CProgPropHttpServer::IDC_PASSWORD)->SetValue("");
    ASSERT_TRUE(m_sheet->PressApply());
    EXPECT_EQ(m_key.ReadString("HttpServerPassword"), "") << "emptied means no login";
}

// With nothing stored the page shows what the server does: no folder listings. An untouched OK
// keeps it so, and Reset gives the same.
TEST_F(ProgramSettingsTest, WithNothingStoredDirectoryListingStaysOffAsTheServerHasIt) {
    CProgPropHttpServer& page = Server();
    // With no value stored the box starts unchecked, and an untouched OK writes 0.
    EXPECT_FALSE(Check(page, CProgPropHttpServer::IDC_ALLOW_LISTING)->GetValue());
    ASSERT_TRUE(m_sheet->PressOk());
    EXPECT_FALSE(LoadHttpServerSettings().allowListing);
    DWORD listing = 1;
    EXPECT_TRUE(m_key.ReadDword("HttpServerAllowListing", listing));
    EXPECT_EQ(listing, 0u);

    MakeSheet();
    // Reset puts the checked box back to its unchecked default.
    Click(Server(), CProgPropHttpServer::IDC_ALLOW_LISTING, true);
    Server().OnReset();
    EXPECT_FALSE(Check(Server(), CProgPropHttpServer::IDC_ALLOW_LISTING)->GetValue());
}

// A read-only or full settings folder: OK says why nothing was saved and the sheet stays open
// with what was typed, on either page; the stored settings stay as they were.
TEST_F(ProgramSettingsTest, SettingsThatCannotBeSavedAreToldAndTheSheetKeepsWhatWasTyped) {
    // When RunInPrivateMounts returns true, this process goes no further with the test.
    if (qm::test::RunInPrivateMounts()) {
        return;
    }
    TempDir config;
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        // Each case gets its own XDG_CONFIG_HOME, so the store file and its folder differ per
        // case.
        setenv("XDG_CONFIG_HOME", (config / (full ? "full" : "read-only")).c_str(), 1);
        const std::filesystem::path folder =
            qm::RegistryStore::FilePath(HKEY_CURRENT_USER).parent_path();
        if (full) {
            // In the full case, a 64 KiB disk is mounted on the store folder before anything is
            // written.
            qm::test::MountSmallDisk(folder, 64 * 1024);
        }
        // A key of its own: the fixture's was opened in the store of the folder before.
        ASSERT_TRUE(
            CRegistry(HKEY_CURRENT_USER).WriteSubKeyDword("HttpServerPort", 8080, kProgramKey));
        // Taken before the folder is filled or protected; after this, nothing may change the
        // store.
        const std::string before = StoreBytes();
        if (full) {
            qm::test::FillDisk(folder);
        } else {
            qm::test::MakeReadOnly(folder);
        }
        const std::string reason = full ? "is full" : "is read-only";

        MakeSheet();
        CProgPropHttpServer& server = Server();
        Edit(server, CProgPropHttpServer::IDC_PORT)->SetValue("8081");
        Edit(server, CProgPropHttpServer::IDC_PASSWORD)->SetValue("new pw");
        // Cleared so only the message from this OK is counted.
        m_messages.clear();
        EXPECT_FALSE(m_sheet->PressOk());
        EXPECT_TRUE(m_sheet->IsShown());
        ASSERT_EQ(m_messages.size(), 1u);
        // The message names the store folder, followed by the reason.
        EXPECT_NE(m_messages[0].find(folder.string() + " " + reason), std::string::npos)
            << m_messages[0];
        EXPECT_EQ(Edit(server, CProgPropHttpServer::IDC_PORT)->GetValue(), "8081");
        EXPECT_EQ(Edit(server, CProgPropHttpServer::IDC_PASSWORD)->GetValue(), "new pw");
        EXPECT_EQ(StoreBytes(), before);

        // On the taskbar page of the same sheet, Apply fails the same way, the tray is not
        // reloaded, and the typed password stays.
        CProgPropTaskbar& taskbar = Taskbar();
        Click(taskbar, CProgPropTaskbar::IDC_USE_PASSWORD, true);
        Edit(taskbar, CProgPropTaskbar::IDC_PASSWORD)->SetValue("pw");
        m_messages.clear();
        EXPECT_FALSE(m_sheet->PressApply());
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find(reason), std::string::npos) << m_messages[0];
        EXPECT_EQ(Edit(taskbar, CProgPropTaskbar::IDC_PASSWORD)->GetValue(), "pw");
        EXPECT_EQ(m_taskbarReloads, 0);
        EXPECT_EQ(StoreBytes(), before);
    }
}

TEST_F(ProgramSettingsTest, TaskbarPasswordIsKeptAsAHashAndUncheckingDeletesIt) {
    m_key.WriteString("Password", "plain:Old pw");
    CProgPropTaskbar& page = Taskbar();
    EXPECT_EQ(Edit(page, CProgPropTaskbar::IDC_PASSWORD)->GetValue(), kStoredPasswordPlaceholder);
    EXPECT_TRUE(Check(page, CProgPropTaskbar::IDC_USE_PASSWORD)->GetValue());
    ASSERT_TRUE(m_sheet->PressApply());
    // The untouched placeholder keeps the stored password valid; each successful Apply reloads the
    // tray once.
    EXPECT_TRUE(IsProgramPassword(LoadProgramPasswordHash(), "Old pw")) << "untouched, it stays";
    EXPECT_EQ(m_taskbarReloads, 1);

    Edit(page, CProgPropTaskbar::IDC_PASSWORD)->SetValue("n3w one");
    ASSERT_TRUE(m_sheet->PressApply());
    const std::string stored = m_key.ReadString("Password");
    // A new program password is kept in the same hash form as the web password.
    EXPECT_TRUE(IsHttpPasswordHash(stored));
    EXPECT_TRUE(IsProgramPassword(stored, "n3w one"));
    EXPECT_FALSE(IsProgramPassword(stored, "Old pw"));
    EXPECT_EQ(StoreBytes().find("n3w one"), std::string::npos);

    // Unchecking removes the Password value; the third successful Apply makes the third reload.
    Click(page, CProgPropTaskbar::IDC_USE_PASSWORD, false);
    ASSERT_TRUE(m_sheet->PressApply());
    DWORD size = 64;
    char buffer[64];
    EXPECT_FALSE(m_key.ReadBinary("Password", buffer, size)) << "the value is gone";
    EXPECT_EQ(m_taskbarReloads, 3);
}

// Change offers the four icons with their pictures, the row's own checked, and takes the one
// chosen; choosing none changes nothing.
TEST_F(ProgramSettingsTest, ChangeOffersTheFourIconsAndOddStoredOnesShowTheDefault) {
    // 3 is a valid choice for the first row; 9 and 0xFFFFFFFF are not, so rows 1 and 2 show 1 and
    // 2 instead.
    m_key.WriteDword("IconPassive", 3);
    m_key.WriteDword("IconActive", 9);
    m_key.WriteDword("IconDetection", 0xFFFFFFFF);
    CProgPropTaskbar& page = Taskbar();
    EXPECT_EQ(page.m_iconChoice[0], 3);
    EXPECT_EQ(page.m_iconChoice[1], 1);
    EXPECT_EQ(page.m_iconChoice[2], 2);
    EXPECT_EQ(page.m_iconId[0], 169);
    EXPECT_EQ(page.m_iconId[1], 143);
    EXPECT_FALSE(page.IsModified()) << "nothing changed yet";
    int position = -1;
    // Stands in for showing the popup: it checks the menu and returns the chosen item's id, or
    // wxID_NONE when position is negative.
    page.m_runIconMenu = [&](wxMenu& menu, int) {
        EXPECT_EQ(menu.GetMenuItemCount(), 4u);
        for (size_t item = 0; item < menu.GetMenuItemCount(); ++item) {
            EXPECT_TRUE(menu.FindItemByPosition(item)->GetBitmap().IsOk()) << item;
        }
        EXPECT_TRUE(menu.FindItemByPosition(1)->IsChecked());
        return position < 0 ? wxID_NONE : menu.FindItemByPosition(position)->GetId();
    };
    // Choosing nothing for row 1 keeps its choice and leaves the page unmodified.
    page.OnChangeIcon(1);
    EXPECT_EQ(page.m_iconChoice[1], 1);
    EXPECT_FALSE(page.IsModified());
    // Row 0 shows its choice 3 checked; picking the first item sets choice 0 and marks the page
    // modified.
    page.m_runIconMenu = [&](wxMenu& menu, int) {
        EXPECT_TRUE(menu.FindItemByPosition(3)->IsChecked());
        return menu.FindItemByPosition(0)->GetId();
    };
    page.OnChangeIcon(0);
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(page.m_iconChoice[0], 0);
    EXPECT_EQ(page.m_iconId[0], 128);
    Click(page, CProgPropTaskbar::IDC_ENABLE_ICON, false);
    ASSERT_TRUE(m_sheet->PressApply());
    // Row 1's invalid stored 9 is written back as its shown default, 1, and the unchecked enable
    // box as DisableTaskbarIcon 1.
    DWORD value = 7;
    EXPECT_TRUE(m_key.ReadDword("IconPassive", value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(m_key.ReadDword("IconActive", value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(m_key.ReadDword("DisableTaskbarIcon", value));
    EXPECT_EQ(value, 1u);
}

// A fake xdg-open first on PATH records its arguments, one per line.
TEST_F(ProgramSettingsTest, HelpAndTestOpenTheManualPageAndTheHomepage) {
    TempDir bin;
    const std::string record = (bin / "opened").string();
    // The script appends each argument, on its own line, to the record file.
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << record << "'; done\n";
    // Made executable for the owner; with its folder first on PATH it is found before any other
    // xdg-open.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.Path().string() + ":" + path).c_str(), 1);
    // The web server page becomes the active page, so the first ShowHelp opens its manual page.
    SetUpServerPage(8080, "");
    ASSERT_TRUE(m_sheet->PressApply());
    m_sheet->ShowHelp();
    // The Test button opens the homepage; the event goes to the button as a click would.
    wxCommandEvent test(wxEVT_BUTTON, CProgPropHttpServer::IDC_TEST);
    Server().FindWindow(CProgPropHttpServer::IDC_TEST)->ProcessWindowEvent(test);
    // Back on the taskbar page, help opens that page's manual.
    m_sheet->SetActivePage(0);
    m_sheet->ShowHelp();
    setenv("PATH", path.c_str(), 1);
    const std::string name =
        Edit(Server(), CProgPropHttpServer::IDC_SERVER_NAME)->GetValue().utf8_string();
    std::string opened;
    // Waits up to 60 seconds for three recorded lines, one for each opening.
    qm::test::WaitFor(
        [&] {
            opened = qm::test::ReadFile(record);
            return std::count(opened.begin(), opened.end(), '\n') >= 3;
        },
        std::chrono::seconds(60));
    EXPECT_NE(opened.find(CAppServices::GetAppDir() + "HttpRoot/manual/httpsvr.htm\n"),
              std::string::npos)
        << opened;
    // The homepage is built from the server name field and port 8080, set above.
    EXPECT_NE(opened.find("http://" + name + ":8080/\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find(CAppServices::GetAppDir() + "HttpRoot/manual/taskicon.htm\n"),
              std::string::npos)
        << opened;
}

} // namespace
