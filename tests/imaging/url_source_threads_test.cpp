#include "imaging/url_source_fixture.h"
#include "platform/string_table.h"
#include "support/peer_process.h"
#include "support/queue_events.h"

#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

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
    CUrlSource::SetTransferLimits({2s, 1s, 4s, qm::kMiB});
    ::kill(stalled.Pid(), SIGSTOP);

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
        client->m_onFileReady = [source = source.get(), &reported] {
            source->OnFileReady();
            ++reported;
        };
        clients.push_back(std::move(client));
        sources.push_back(std::move(source));
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cameras.size(); ++i) {
            clients[i]->m_waiting = TRUE;
            sources[i]->RequestFrame(clients[i].get());
        }
        const int target = reported + static_cast<int>(cameras.size());
        qm::test::RunQueueUntil(
            queue, [&] { return reported >= target; }, 60s);
        ASSERT_EQ(reported, target);
        for (size_t i = 0; i < cameras.size(); ++i) {
            SCOPED_TRACE(cameras[i].first);
            std::string text = sources[i]->GetErrorText();
            if (cameras[i].second.empty()) {
                EXPECT_NE(text, "");
                EXPECT_NE(text, qm::LoadString(2070));
            } else {
                EXPECT_EQ(text, cameras[i].second);
            }
            EXPECT_EQ(clients[i]->m_newFrames, 0);
        }
    }
    // Destroyed in the middle of their next downloads.
    for (size_t i = 0; i < cameras.size(); ++i) {
        clients[i]->m_waiting = TRUE;
        sources[i]->RequestFrame(clients[i].get());
    }
    sources.clear();
    ::kill(stalled.Pid(), SIGCONT);
    EXPECT_TRUE(tmp.WaitUntilNoneLeft());
    CUrlSource::SetTransferLimits(qm::kFrameTransferLimits);
}

} // namespace
