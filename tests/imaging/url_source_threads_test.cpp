/*
 * Checks that URL cameras fetching on their own workers behave correctly while the test's thread
 * drives and polls them. Each CUrlSource reports through its UrlSourceClient, and the test's
 * DispatchQueue is run until enough file-ready callbacks arrive. Transfer limits are class-wide,
 * so each test shortens them first and restores kFrameTransferLimits at the end. The first test
 * checks that every failing camera keeps its own error text across rounds and that sources can be
 * destroyed mid-download. The second test checks that a picture delivered slowly, over HTTP or
 * through a FIFO, still arrives without the stream being seen as ended.
 */
#include "imaging/url_source_fixture.h"
#include "platform/string_table.h"
#include "support/peer_process.h"
#include "support/queue_events.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using qm::test::PeerProcess;
using qm::test::UrlCamera;

// Cameras whose servers fail each in its own way, fetched at once on their own workers while
// the test's thread loads, stops and destroys them: each keeps its own reason.
TEST(UrlSourceThreads, FailingCamerasKeepTheirOwnErrors) {
    qm::test::ClearProxyVariables();
    qm::test::PrivateTmpDir tmp;
    qm::test::TempDir served;
    PeerProcess peer(qm::test::HttpPeerArguments(served.Path()));
    PeerProcess stalled(qm::test::HttpPeerArguments(served.Path()));
    ASSERT_GT(peer.Port(), 0);
    ASSERT_GT(stalled.Port(), 0);
    auto url = [](const PeerProcess& server, const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
    };
    // The limits are static on CUrlSource, so they apply to every source created below until they
    // are reset at the end of the test.
    CUrlSource::SetTransferLimits({2s, 1s, 4s, qm::kMiB});
    ::kill(stalled.Pid(), SIGSTOP);

    // Each pair is a device URL and the exact error expected for it; an empty error means only
    // that some reason must be kept. Port 1 is expected to have no listener, and the stopped peer
    // accepts the connection but never answers, so only a limit can end that download.
    const std::vector<std::pair<std::string, std::string>> cameras = {
        {url(peer, "/status/404"), "HTTP Error: 404"},
        {url(peer, "/status/503"), "HTTP Error: 503"},
        {url(peer, "/missing.bmp"), "HTTP Error: 404"},
        {"http://127.0.0.1:1/refused.jpg", ""},
        {url(stalled, "/cam.jpg"), ""},
    };
    qm::DispatchQueue queue;
    std::vector<std::unique_ptr<qm::test::UrlSourceClient>> clients;
    std::vector<std::unique_ptr<CUrlSource>> sources;
    int reported = 0;
    for (const auto& [device, error] : cameras) {
        auto client = std::make_unique<qm::test::UrlSourceClient>();
        client->m_settings.m_deviceName = device;
        auto source = std::make_unique<CUrlSource>(client.get());
        // The callback captures the raw source because the vector owns it. reported only grows
        // here, and it is what the queue loop waits on.
        client->m_onFileReady = [source = source.get(), &reported] {
            source->OnFileReady();
            ++reported;
        };
        clients.push_back(std::move(client));
        sources.push_back(std::move(source));
    }
    // A second round shows that a source can be requested again after a failure and still report
    // the same reason, not an empty or leftover one.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cameras.size(); ++i) {
            clients[i]->m_waiting = TRUE;
            sources[i]->RequestFrame(clients[i].get());
        }
        // reported is cumulative, so each round waits for one more report per camera: with five
        // cameras the target is 5 in round one and 10 in round two.
        const int target = reported + static_cast<int>(cameras.size());
        qm::test::RunQueueUntil(
            queue, [&] { return reported >= target; }, 60s);
        ASSERT_EQ(reported, target);
        for (size_t i = 0; i < cameras.size(); ++i) {
            SCOPED_TRACE(cameras[i].first);
            std::string text = sources[i]->GetErrorText();
            // Connection-level failures have no fixed wording, so the check is only that a reason
            // was kept and that it differs from table string 2070.
            if (cameras[i].second.empty()) {
                EXPECT_NE(text, "");
                EXPECT_NE(text, qm::LoadString(2070));
            } else {
                EXPECT_EQ(text, cameras[i].second);
            }
            // A failed fetch must never count as a frame.
            EXPECT_EQ(clients[i]->m_newFrames, 0);
        }
    }
    // Destroyed in the middle of their next downloads.
    for (size_t i = 0; i < cameras.size(); ++i) {
        clients[i]->m_waiting = TRUE;
        sources[i]->RequestFrame(clients[i].get());
    }
    // Sources are destroyed while their downloads are still running, including the one stuck on
    // the stopped peer. That peer is resumed afterwards so its process can finish.
    sources.clear();
    ::kill(stalled.Pid(), SIGCONT);
    // Destruction in mid-download must not leave temporary files behind in the private directory.
    EXPECT_TRUE(tmp.WaitUntilNoneLeft());
    CUrlSource::SetTransferLimits(qm::kFrameTransferLimits);
}

// A picture that comes in pieces over several stall limits, from a server or through a FIFO a
// writer fills slowly, is watched from the test's thread while the worker receives it: the
// camera is never away, and the picture comes.
TEST(UrlSourceThreads, APictureComingSlowlyIsNoSilence) {
    qm::test::ClearProxyVariables();
    qm::test::TempDir served;
    // ImageMagick's convert builds a real JPEG, so the bytes served over HTTP and those written to
    // the FIFO are the same picture.
    ASSERT_EQ(std::system(("convert -size 160x120 gradient:red-blue '" +
                           (served.Path() / "cam.jpg").string() + "'")
                              .c_str()),
              0);
    std::ifstream file(served.Path() / "cam.jpg", std::ios::binary);
    const std::string picture{std::istreambuf_iterator<char>(file), {}};
    PeerProcess peer(qm::test::HttpPeerArguments(served.Path()));
    ASSERT_GT(peer.Port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port());
    // The pacing the test depends on is set up on the peer with this request before any camera
    // fetches; curl must exit 0.
    ASSERT_EQ(std::system(("curl -s -o /dev/null '" + url + "/pace?pieces=20&over=3'").c_str()), 0);
    const std::filesystem::path fifo = served.Path() / "door.jpg";
    // The FIFO is the second device; reading it blocks until the writer thread supplies bytes.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CUrlSource::SetTransferLimits({2s, 1s, 20s, qm::kMiB});

    for (const std::string& device : {url + "/cam.jpg", fifo.string()}) {
        SCOPED_TRACE(device);
        std::thread writer;
        if (device == fifo.string()) {
            // open with O_WRONLY blocks until the camera opens the FIFO for reading, so the writer
            // can start before the camera does.
            writer = std::thread([&] {
                const int fd = ::open(fifo.c_str(), O_WRONLY);
                // The step is size/20 + 1, so it is at least 1 and the loop makes at most 20
                // writes. For example, 1000 bytes gives 51-byte pieces: nineteen full pieces and a
                // last one of 31 bytes, with 150 ms between writes, about 3 s in all.
                for (std::size_t at = 0; at < picture.size(); at += picture.size() / 20 + 1) {
                    std::this_thread::sleep_for(150ms);
                    ::write(fd, picture.data() + at,
                            std::min(picture.size() - at, picture.size() / 20 + 1));
                }
                ::close(fd);
            });
        }
        UrlCamera camera(device);
        camera.m_client.m_waiting = TRUE;
        camera.m_source.RequestFrame(&camera.m_client);
        bool away = false;
        qm::test::RunQueueUntil(
            camera.m_queue,
            [&] {
                // away is latched, so a single poll that sees the stream ended fails the test even
                // if the picture arrives later.
                away = away || camera.m_source.HasStreamEnded();
                return camera.m_fileReadies > 0;
            },
            60s);
        // Work queued along with the file-ready runs here, before the frame count is checked.
        camera.m_queue.RunPending();
        // The writer is joined before the checks, so it has closed its end of the FIFO before the
        // next device starts.
        if (writer.joinable()) {
            writer.join();
        }
        EXPECT_FALSE(away);
        EXPECT_EQ(camera.m_client.m_newFrames, 1);
    }
    CUrlSource::SetTransferLimits(qm::kFrameTransferLimits);
}

} // namespace
