/*
 * Tests CAutoUpdateDlg, which checks a served info file for a newer version and then downloads,
 * verifies and starts a signed setup. SetUp clears the proxy variables, writes two info files and
 * a shell-script setup that records each start in m_keys/runs, and signs the setup with a fresh
 * openssl key pair. It then starts a local HTTP peer that serves m_served. Each dialog reads its
 * addresses and public key from the profile key, shares its state through m_state, and keeps its
 * files in m_program. Tests call OnOK and pump events until IsBusy clears.
 */
#include "netservices/gui/http_test_client.h"
#include "netservices/url_download.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/auto_update_dlg.h"
#include "support/file_text.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

using namespace std::chrono_literals;
using qm::test::PeerProcess;
using qm::test::PumpWhile;
using qm::test::TempDir;
namespace fs = std::filesystem;

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

bool RunTool(const std::vector<std::string>& arguments) {
    // Any tool that does not finish within 60 s counts as failed.
    return qm::RunChildProcess(arguments, "", 60s).ExitedWith(0);
}

// Stands for a camera's frame timer on the GUI thread.
class FrameTicker : public wxTimer {
public:
    // Counts timer notifications, so a test can see the GUI thread keep running during a download.
    void Notify() override { ++ticks; }
    int ticks = 0;
};

// The dialog over python3 serving the test's own "info.ini" and a fake setup signed with a key
// the openssl program made.
class AutoUpdateDlgTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        // "2.0" against own version "1.9" is newer. "1.10" is not, because the versions compare
        // byte by byte and '1' sorts before '9'.
        std::ofstream(m_served / "new.ini") << "[General]\r\nVersion=2.0\r\n";
        std::ofstream(m_served / "same.ini") << "[General]\r\nVersion=1.10\r\n";
        std::ofstream(m_served / "setup")
            << "#!/bin/sh\necho started >> '" << (m_keys / "runs").string() << "'\n";
        // A prime256v1 key; its public half in PEM goes into "UpdatePublicKey", and setup.sig is
        // the SHA-256 signature over the setup's bytes.
        ASSERT_TRUE(RunTool({"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout",
                             "-out", (m_keys / "key").string()}));
        ASSERT_TRUE(RunTool({"openssl", "pkey", "-in", (m_keys / "key").string(), "-pubout", "-out",
                             (m_keys / "pub").string()}));
        ASSERT_TRUE(
            RunTool({"openssl", "dgst", "-sha256", "-sign", (m_keys / "key").string(), "-out",
                     (m_served / "setup.sig").string(), (m_served / "setup").string()}));
        // The peer starts after all served files exist. A port above 0 means it is listening.
        m_peer = std::make_unique<PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        ASSERT_GT(m_peer->Port(), 0);
        m_place.folder = m_program.Path().string() + "/";
        m_place.ownVersion = "1.9";
        // With no built-in addresses, only the registry's "IniLocation" can supply an address.
        m_place.builtInAddresses = {};
    }
    void TearDown() override {
        if (m_stopped) {
            // Resumes a peer that the stalled-download test left stopped.
            kill(m_peer->Pid(), SIGCONT);
        }
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_peer->Port()) + path;
    }
    std::unique_ptr<CAutoUpdateDlg> MakeDialog() {
        auto dialog = std::make_unique<CAutoUpdateDlg>(nullptr, m_state, m_place);
        dialog->InitDialog();
        return dialog;
    }
    static void WaitUntilIdle(CAutoUpdateDlg& dialog) {
        // Keeps delivering events until the dialog's background work ends.
        PumpWhile([&] { return dialog.IsBusy(); });
    }
    // The message as the dialog holds it (its static text wraps the lines).
    static std::string Message(CAutoUpdateDlg& dialog) { return dialog.m_message; }

    qm::gui::WxDispatch m_dispatch;
    CRegistry m_key{HKEY_CURRENT_USER};
    TempDir m_served;
    TempDir m_keys;
    TempDir m_program;
    UpdateCheckPlace m_place;
    std::unique_ptr<PeerProcess> m_peer;
    std::atomic<int> m_state{0};
    bool m_stopped = false;
};

TEST_F(AutoUpdateDlgTest, CheckOffersOnlyAByteWiseNewerVersion) {
    struct Row {
        const char* path;
        std::string message;
        bool okEnabled;
        int state;
        const char* status;
    };
    const Row kRows[] = {
        {"/new.ini", qm::FormatString(IDS_UPDATE_NEWER_VERSION, "1.9", "2.0"), true, kUpdateFound,
         "Download information\r\n"},
        {"/same.ini", qm::LoadString(IDS_UPDATE_UP_TO_DATE), false, 0, "Download information\r\n"},
        {"/status/404", qm::LoadString(IDS_UPDATE_NO_INFORMATION), true, 0,
         "Download information\r\nfailed\r\n"},
        // No "IniLocation" and no built-in address: no word of the internet connection.
        {"", qm::LoadString(IDS_UPDATE_NO_ADDRESS), true, 0, "Download information\r\nfailed\r\n"},
    };
    for (const Row& row : kRows) {
        m_state = 0;
        // A row with an empty path writes an empty "IniLocation" instead of a URL.
        m_key.WriteString("IniLocation", *row.path ? Url(row.path) : std::string());
        auto dialog = MakeDialog();
        EXPECT_EQ(Message(*dialog), qm::LoadString(IDS_UPDATE_CLICK_OK));
        dialog->OnOK();
        EXPECT_TRUE(dialog->IsBusy());
        WaitUntilIdle(*dialog);
        EXPECT_EQ(Message(*dialog), row.message) << row.path;
        EXPECT_EQ(dialog->m_okButton->IsEnabled(), row.okEnabled) << row.path;
        EXPECT_EQ(m_state.load(), row.state) << row.path;
        EXPECT_TRUE(dialog->m_statusLog.starts_with(row.status)) << dialog->m_statusLog;
        dialog.reset();
        // Destroying the dialog resets the shared state to 0, even after kUpdateFound.
        EXPECT_EQ(m_state.load(), 0) << "closing clears the state";
    }
}

TEST_F(AutoUpdateDlgTest, StatusBoxGivesAndTakesItsWholeText) {
    auto dialog = MakeDialog();
    dialog->AppendStatus("Download information\r\n");
    ShowDownloadStatus(dialog->GetStatusWindow(), "/");
    ShowDownloadStatus(dialog->GetStatusWindow(), "|");
    // Each ShowDownloadStatus call replaces the previous spinner character after the fixed text,
    // so "/" then "|" leaves only "|".
    EXPECT_EQ(dialog->m_statusBox->GetValue(), "Download information\r\n|");
}

TEST_F(AutoUpdateDlgTest, OpeningWithAKnownUpdateDownloadsAVerifiedSetupAndRunsItOnce) {
    m_key.WriteString("UpdateLocation", Url("/setup"));
    m_key.WriteString("UpdatePublicKey", qm::test::ReadFile(m_keys / "pub"));
    // With kUpdateFound already set, the shown dialog downloads the setup at once and closes with
    // wxID_OK.
    m_state = kUpdateFound;
    auto dialog = MakeDialog();
    dialog->Show();
    PumpWhile([&] { return dialog->IsShown(); });
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_TRUE(dialog->m_statusLog.starts_with("Download Update\r\n"));
    // The setup runs apart from the dialog, so the test waits until the record appears, then
    // requires exactly one start.
    PumpWhile([&] { return qm::test::ReadFile(m_keys / "runs").empty(); });
    EXPECT_EQ(qm::test::ReadFile(m_keys / "runs"), "started\n");
    EXPECT_TRUE(fs::exists(m_place.SetupFile()));
}

TEST_F(AutoUpdateDlgTest, ASetupThatIsNotGenuineIsNeitherKeptNorRun) {
    struct Row {
        const char* location;
        bool key;
        bool arrived; // the file came but is wrong, else it did not come
    };
    constexpr Row kRows[] = {
        {"/setup", false, true},
        {"/cut/setup", true, true},
        {"/status/404", true, false},
        {"", true, false},
    };
    for (const Row& row : kRows) {
        const std::string address = *row.location ? Url(row.location) : std::string();
        m_key.WriteString("UpdateLocation", address);
        if (row.key) {
            m_key.WriteString("UpdatePublicKey", qm::test::ReadFile(m_keys / "pub"));
        } else {
            m_key.DeleteValue("UpdatePublicKey");
        }
        m_state = kUpdateFound;
        auto dialog = MakeDialog();
        dialog->OnOK();
        WaitUntilIdle(*dialog);
        const std::string expected =
            row.arrived ? qm::LoadString(IDS_UPDATE_FILE_WRONG)
                        : qm::FormatString(IDS_UPDATE_DOWNLOAD_FAILED, address.c_str());
        EXPECT_EQ(Message(*dialog), expected) << row.location;
        // The state stays kUpdateFound, so pressing OK again repeats the download.
        EXPECT_EQ(m_state.load(), kUpdateFound) << "the next OK tries again";
        EXPECT_FALSE(fs::exists(m_place.SetupFile())) << row.location;
    }
    // No row ever ran the setup.
    EXPECT_FALSE(fs::exists(m_keys / "runs"));
}

// While the dialog waits for a server that does not answer, the GUI thread keeps running the
// cameras' timers; closing the dialog cancels the download and joins its thread.
TEST_F(AutoUpdateDlgTest, AStalledDownloadKeepsTheProgramRunningAndClosingEndsIt) {
    m_key.WriteString("IniLocation", Url("/new.ini"));
    // A stopped peer still has its connections accepted by the kernel but never answers, so the
    // download stalls.
    ASSERT_EQ(kill(m_peer->Pid(), SIGSTOP), 0);
    m_stopped = true;
    FrameTicker camera;
    camera.Start(20);
    auto dialog = MakeDialog();
    const std::string known = "[General]\r\nVersion=1.5\r\n";
    // An older info file already in place must survive the cancelled download unchanged.
    std::ofstream(m_place.InfoFile(), std::ios::binary) << known;
    dialog->OnOK();
    // 25 ticks of 20 ms, about half a second, show the GUI thread kept running while the download
    // waited.
    PumpWhile([&] { return camera.ticks < 25; });
    EXPECT_TRUE(dialog->IsBusy());
    // Close cancels and joins at once: the dialog is no longer busy when it returns.
    dialog->Close();
    EXPECT_FALSE(dialog->IsBusy());
    dialog.reset();
    // The cancelled download leaves the known file as it was and no part file beside it.
    EXPECT_EQ(qm::test::ReadFile(m_place.InfoFile()), known);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_program.Path())) {
        left.push_back(entry.path().filename().string());
    }
    // Only the info file is left in the program folder; no partial download remains beside it.
    EXPECT_EQ(left, std::vector<std::string>{fs::path(m_place.InfoFile()).filename().string()});
    EXPECT_EQ(m_state.load(), 0);
}

TEST_F(AutoUpdateDlgTest, StartCheckBoxWritesTheStartValue) {
    m_key.WriteDword("StartAutoUpdate", 1);
    auto dialog = MakeDialog();
    auto* check = static_cast<wxCheckBox*>(dialog->FindWindow(CAutoUpdateDlg::IDC_START_CHECK));
    EXPECT_TRUE(check->GetValue());
    check->SetValue(false);
    dialog->OnStartCheckClicked();
    // Starts at 1, so the check only passes if ReadDword overwrote it with the 0 the dialog wrote.
    DWORD value = 1;
    EXPECT_TRUE(m_key.ReadDword("StartAutoUpdate", value));
    EXPECT_EQ(value, 0u);
}

} // namespace
