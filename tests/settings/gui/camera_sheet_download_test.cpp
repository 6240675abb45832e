#include "engine/gui/capture_wnd.h"
#include "engine/password_scrambler.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_source.h"
#include "imaging/url_source.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/prop_sheet.h"
#include "support/camera_sheet_fixture.h"
#include "support/command_output.h"
#include "support/peer_process.h"
#include "support/queue_events.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <wx/textctrl.h>

namespace {

using namespace qm::test;
using namespace std::chrono_literals;

// A camera whose pictures come from a server that demands a Basic login (python3).
class CameraSheetDownload : public CameraSheet {
protected:
    void SetUp() override {
        CameraSheet::SetUp();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
        setenv("TMPDIR", m_tmp.Path().c_str(), 1);
        ASSERT_EQ(std::system(("convert -size 160x120 xc:blue '" +
                               (m_served.Path() / "door.jpg").string() + "'")
                                  .c_str()),
                  0);
        m_peer = std::make_unique<PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        ASSERT_GT(m_peer->Port(), 0);
    }
    void TearDown() override {
        if (m_peer) {
            ::kill(m_peer->Pid(), SIGCONT);
        }
        CameraSheet::TearDown();
        m_peer.reset();
        unsetenv("TMPDIR");
    }

    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_peer->Port()); }

    // Runs the window's messages until done or the time is out.
    bool RunUntil(const std::function<bool()>& done) { return RunQueueUntil(m_queue, done, 30s); }

    // The Basic logins the server was sent, in order.
    std::vector<std::string> LoginsSent() const {
        std::istringstream lines(RunText("curl -s " + Origin() + "/headers"));
        std::vector<std::string> logins;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("Authorization Basic ")) {
                logins.push_back(RunText("printf %s '" + line.substr(20) + "' | base64 -d"));
            }
        }
        return logins;
    }

    bool HasFrame() const { return m_window->GetCurrentImage() != nullptr; }

    TempDir m_tmp;
    TempDir m_served;
    std::unique_ptr<PeerProcess> m_peer;
};

TEST_F(CameraSheetDownload, AnAppliedPairIsCarriedByTheNextRequestAndStoredOnlyScrambled) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_downloadUser = "door";
        records.m_captureSettings.m_downloadPassword = "old";
    });
    ASSERT_TRUE(m_window->SetSource(Origin() + "/auth/door/s3cret/door.jpg", kUrlSourceType));
    m_window->Stop(TRUE);

    // The sheet's first page starts the camera: its request waits at the held server.
    ::kill(m_peer->Pid(), SIGSTOP);
    CPropSheet& sheet = OpenSheet();
    auto* password = Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_PASSWORD");
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->IsShown());
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(password->GetValue(), "old");
    const std::string downloading = qm::LoadString(IDS_DOWNLOADING);
    ASSERT_EQ(m_window->GetSource()->GetErrorText(), downloading);

    password->SetValue("s3cret");
    EXPECT_EQ(sheet.GetSettings().m_downloadPassword, "s3cret");
    EXPECT_TRUE(sheet.PressApply());
    // The page is still shown, so the camera goes on live; the request it asks for now carries
    // the new pair, and the held one, given up, is never answered with the old.
    EXPECT_TRUE(m_window->IsRunning());
    ::kill(m_peer->Pid(), SIGCONT);
    ASSERT_TRUE(RunUntil([&] { return HasFrame(); }));
    EXPECT_EQ(m_window->GetImageWidth(), 160);
    EXPECT_EQ(LoginsSent(), (std::vector<std::string>{"door:s3cret"}));

    // Closed: the camera's own record holds the pair the next request carries.
    sheet.PressCancel();
    m_sheet.reset();
    EXPECT_TRUE(m_window->IsBoundToCamera());
    m_window->m_currentFrame.reset();
    NextFrame();
    ASSERT_TRUE(RunUntil([&] { return HasFrame(); }));
    EXPECT_EQ(LoginsSent(), (std::vector<std::string>{"door:s3cret", "door:s3cret"}));

    std::string stored;
    EXPECT_TRUE(m_doc.m_iniFile.ReadString("Capture Settings", "DownloadPassword1", stored));
    EXPECT_EQ(stored, ScramblePassword("s3cret"));
    ASSERT_TRUE(m_doc.OnSaveDocument(m_cameraFile));
    std::ifstream file(m_cameraFile);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // The server's address names the password it wants; no value of the file is it in clear.
    EXPECT_EQ(text.find("= s3cret"), std::string::npos) << text;
    EXPECT_NE(text.find("DownloadPassword1 = " + ScramblePassword("s3cret")), std::string::npos)
        << text;
    struct stat status {};
    ASSERT_EQ(stat(m_cameraFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
