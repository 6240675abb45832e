#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "support/free_port.h"
#include "support/peer_process.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;
using qm::test::WaitFor;
namespace fs = std::filesystem;

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
// Monitoring all day, every day.
constexpr char kAlwaysOn[] = "Mo, Tu, We, Th, Fr, Sa, Su: 00:00 - 00:00";
// Room for a loaded machine to start the program under the sanitizers and open its cameras.
constexpr auto kStartLimit = 90s;
// A silent server is told once a fetch has had no answer for the transfer's limit (15 s).
constexpr auto kAwayLimit = 60s;
// A camera that answers again is back at its next frame request.
constexpr auto kBackLimit = 30s;
// Longer than the silence after which the program reopens a camera that gives no frames
// (half a second × "Reconnect if frames lost" + 10 s): a camera that works stays back past it.
constexpr auto kStaysBackFor = 15s;

struct LiveAnswer {
    int status = 0;
    std::string body;
};

// Two cameras on a picture that something else publishes, in the built program with its web
// server: the first fetches it from a web server python3 runs, the second reads it as a file.
// Both monitor all day and take a timer picture every half second.
class PublishedPictureRun : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        m_port = qm::test::FreePort();
        m_key.WriteDword("HTTPServer", 1);
        m_key.WriteDword("HTTPServerPort", static_cast<DWORD>(m_port));
        m_key.WriteString("HttpServerRoot", qm::ProgramFolder() + "HttpRoot");
        ASSERT_TRUE(qm::RunChildProcess({"convert", "-size", "160x120", "gradient:red-blue",
                                         (m_served.Path() / "cam.jpg").string()},
                                        "", 30s)
                        .ExitedWith(0));
        fs::copy_file(m_served.Path() / "cam.jpg", PictureFile());
        m_peer =
            std::make_unique<qm::test::PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        ASSERT_GT(m_peer->Port(), 0);
        WriteCamera(1, "http://127.0.0.1:" + std::to_string(m_peer->Port()) + "/cam.jpg");
        WriteCamera(2, PictureFile().string());
    }
    void TearDown() override { ::kill(m_peer->Pid(), SIGCONT); }

    void WriteCamera(int number, const std::string& device) {
        const fs::path camera = m_dir.Path() / ("camera" + std::to_string(number) + ".qlm");
        std::ofstream(camera) << "[Capture Settings]\nDevice Name = " << device
                              << "\nSourceType = 3\nReconnect if frames lost = 1\n"
                              << "[Save Image]\nDirectory = " << Images(number).string()
                              << "/\nUse Timer = 1\nTimer = 0.5\n[Play Sound]\nEnable = 0\n"
                              << "[Time Activity]\nTime 1 = " << kAlwaysOn << "\n";
        m_key.WriteString("Open" + std::to_string(number), camera.string());
    }

    fs::path Images(int camera) const { return m_dir.Path() / ("images" + std::to_string(camera)); }
    fs::path PictureFile() const { return m_dir.Path() / "door.jpg"; }

    LiveAnswer Live(int camera) const {
        const fs::path body = m_dir.Path() / "live";
        fs::remove(body);
        LiveAnswer answer;
        answer.status =
            std::atoi(qm::RunChildProcess({"curl", "-s", "-o", body.string(), "-w", "%{http_code}",
                                           "--max-time", "5",
                                           "http://127.0.0.1:" + std::to_string(m_port) + "/Doc$" +
                                               std::to_string(camera) + "/live.jpg"},
                                          "", 30s)
                          .output.c_str());
        std::ifstream file(body, std::ios::binary);
        answer.body.assign(std::istreambuf_iterator<char>(file), {});
        return answer;
    }

    std::set<fs::path> StoredPictures(int camera) const {
        std::set<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(Images(camera), error)) {
            if (entry.is_regular_file()) {
                files.insert(entry.path());
            }
        }
        return files;
    }

    qm::test::TempDir m_dir;
    qm::test::TempDir m_served;
    CRegistry m_key{HKEY_CURRENT_USER};
    int m_port = 0;
    std::unique_ptr<qm::test::PeerProcess> m_peer;
};

TEST_F(PublishedPictureRun, ASilentServerIsToldAndAnUnchangedFileThatCameBackStaysBack) {
    qm::test::ProgramProcess program("quillmere");
    ASSERT_TRUE(
        WaitFor([&] { return Live(1).status == 200 && Live(2).status == 200; }, kStartLimit));

    ::kill(m_peer->Pid(), SIGSTOP);
    const std::string noAnswer = qm::FormatString(IDS_TRANSFER_NO_ANSWER, "127.0.0.1", 0);
    LiveAnswer silent;
    EXPECT_TRUE(WaitFor(
        [&] {
            silent = Live(1);
            return silent.status == 404;
        },
        kAwayLimit))
        << "the last frame is no live picture once the server is silent";
    EXPECT_EQ(silent.body.rfind(noAnswer.substr(0, noAnswer.find("0 s")), 0), 0u) << silent.body;
    const std::set<fs::path> beforeSilence = StoredPictures(1);
    EXPECT_EQ(Live(1).status, 404);
    EXPECT_EQ(Live(2).status, 200) << "the other camera goes on";
    EXPECT_EQ(StoredPictures(1), beforeSilence) << "no picture stamped while the server is silent";
    ::kill(m_peer->Pid(), SIGCONT);
    EXPECT_TRUE(WaitFor([&] { return Live(1).status == 200; }, kBackLimit));

    const fs::path away = m_dir.Path() / "away.jpg";
    fs::rename(PictureFile(), away);
    LiveAnswer gone;
    EXPECT_TRUE(WaitFor(
        [&] {
            gone = Live(2);
            return gone.status == 404;
        },
        kAwayLimit));
    EXPECT_NE(gone.body.find(qm::LoadString(IDS_CANNOT_READ_SOURCE)), std::string::npos)
        << gone.body;
    fs::rename(away, PictureFile());
    ASSERT_TRUE(WaitFor([&] { return Live(2).status == 200; }, kBackLimit));
    int answered = 0;
    for (const auto end = std::chrono::steady_clock::now() + kStaysBackFor;
         std::chrono::steady_clock::now() < end; ++answered) {
        const LiveAnswer answer = Live(2);
        ASSERT_EQ(answer.status, 200) << "after " << answered << " answers: " << answer.body;
    }
}

} // namespace
