#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "netservices/gui/http_server.h"
#include "netservices/gui/http_test_client.h"
#include "netservices/http_document_camera.h"
#include "netservices/http_test_site.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/user_services.h"
#include "support/camera_window_fixture.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <vector>
#include <wx/frame.h>

namespace {

using namespace std::chrono_literals;
using qm::test::ConnectTo;
using qm::test::PumpUntil;
using qm::test::PumpWhile;

constexpr auto kSpell = 10s;
// Frames missed in a row that only a server holding the window's thread explains: a second of
// the camera's five frames a second.
constexpr long kMissedRunOfTheServer = 5;
// What a client waits for any one answer at most; far above what an answer takes.
constexpr auto kClientPatience = 60s;

using Clock = std::chrono::steady_clock;

// A connection from the given loopback address that gives up waiting after kClientPatience.
int Connect(int port, const char* from) {
    int fd = ConnectTo(port, from);
    if (fd >= 0) {
        timeval patience{std::chrono::seconds(kClientPatience).count(), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    }
    return fd;
}

// The whole answer to one request on a new connection; empty when none came.
std::string Ask(int port, const char* from, const std::string& path) {
    int fd = Connect(port, from);
    if (fd < 0) {
        return {};
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer = qm::test::ReadAll(fd);
    close(fd);
    return answer;
}

// Keeps the calling thread on the core it runs on, and returns the core.
int StayOnThisCore() {
    const int core = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
    return core;
}

// Keeps the calling thread, and what it starts, off the given core.
void StayOffCore(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    if (CPU_COUNT(&set) > 1) {
        CPU_CLR(core, &set);
    }
    sched_setaffinity(0, sizeof set, &set);
}

bool IsStatus(const std::string& answer, int status) {
    return answer.rfind("HTTP/1.0 " + std::to_string(status) + " ", 0) == 0;
}

// The web server of a running camera on the test pattern, at five frames a second, with the
// GUI thread's messages going through the wx event loop as in the program.
class HttpServerLoad : public qm::test::CameraWindowOf<CCaptureWnd, qm::gui::WxDispatch> {
protected:
    void SetUp() override {
        qm::InstallUserServices({[](const std::string&, UINT) { return qm::IDOK; }});
        CTestPatternDevice::ResetSettings();
        CameraWindowOf::SetUp();
        m_frame->Show();
    }
    void PrepareCamera() override {
        m_doc.SetTitle("Garage.qlm");
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = web.images().string() + "/";
            records.m_captureSettings.m_sourceType = 1;
            records.m_captureSettings.m_deviceName = kTestPatternDeviceName;
            records.m_captureSettings.m_width = 160;
            records.m_captureSettings.m_height = 120;
            records.m_captureSettings.m_motionCheckPeriod = 200;
        });
        m_doc.ScanImageFolder("", nullptr);
    }
    void TearDown() override {
        m_server.reset();
        m_window->Stop(TRUE);
        CameraWindowOf::TearDown();
        qm::InstallUserServices({});
    }

    void StartServer(CHttpServerLimits limits = {}) {
        CHttpServerSettings settings;
        settings.root = web.root().string();
        settings.port = 0;
        m_server = std::make_unique<CHttpServer>(settings, &m_cameras, limits);
        ASSERT_TRUE(m_server->Start());
    }

    void StartCamera() {
        ASSERT_TRUE(m_window->Start());
        const auto end = Clock::now() + kClientPatience;
        PumpWhile([&] { return !m_window->GetCurrentImage() && Clock::now() < end; });
        ASSERT_NE(m_window->GetCurrentImage(), nullptr);
    }

    // Frames the window took in, and frames the device drew (its counter in the picture).
    struct Frames {
        long taken = 0;
        long drawn = 0;
    };
    Frames FramesNow() const {
        const CImage* image = m_window->GetCurrentImage();
        CTestPatternStamp stamp;
        EXPECT_TRUE(image && ReadTestPatternStamp(*image->GetDIB(), image->GetBits(), stamp));
        return {static_cast<long>(m_window->GetFrameNumber()), static_cast<long>(stamp.counter)};
    }
    // What the window made of the device's frames while serving until done.
    struct Kept {
        long drawn = 0;
        long taken = 0;
        long longestMissedRun = 0; // frames drawn between two it took in
    };
    Kept KeptWhile(const std::function<bool()>& busy) {
        const Frames first = FramesNow();
        Frames last = first;
        Kept kept;
        PumpWhile([&] {
            if (static_cast<long>(m_window->GetFrameNumber()) != last.taken) {
                const Frames now = FramesNow();
                kept.longestMissedRun = std::max(kept.longestMissedRun, now.drawn - last.drawn - 1);
                last = now;
            }
            return busy();
        });
        kept.drawn = last.drawn - first.drawn;
        kept.taken = last.taken - first.taken;
        return kept;
    }

    qm::test::CWebFixture web;
    CDocumentCameraDirectory m_cameras;
    std::unique_ptr<CHttpServer> m_server;
};

// (a) One client on 64 connections that reconnect at once (wrk): the camera keeps its frames and
// a client on another address gets every picture it asks for. A busy machine may keep the window
// from a frame now and then, quiet or not; a server that held the window's thread would keep it
// from a run of them, or from many.
TEST_F(HttpServerLoad, OneFloodingAddressLeavesTheFramesAndTheOtherClients) {
    StartServer();
    StartCamera();
    const int port = m_server->GetPort();

    // wrk, a process of its own on other cores, as a client on another computer would be, from
    // 127.0.0.1.
    const int serverCore = StayOnThisCore();
    auto flood = std::async(std::launch::async, [port, serverCore] {
        StayOffCore(serverCore);
        return qm::RunChildProcess({"wrk", "-t2", "-c64",
                                    "-d" + std::to_string(kSpell.count()) + "s",
                                    "http://127.0.0.1:" + std::to_string(port) + "/Doc$1/live.jpg"},
                                   "", 2 * kClientPatience)
            .output;
    });
    auto other = std::async(std::launch::async, [&] {
        std::vector<std::string> answers;
        for (const auto end = Clock::now() + kSpell; Clock::now() < end;) {
            answers.push_back(Ask(port, "127.0.0.3", "/Doc$1/live.jpg"));
        }
        return answers;
    });
    const Kept kept = KeptWhile([&] {
        return other.wait_for(0ms) != std::future_status::ready ||
               flood.wait_for(0ms) != std::future_status::ready;
    });
    const std::string wrk = flood.get();
    const std::vector<std::string> answers = other.get();

    EXPECT_NE(wrk.find("requests in"), std::string::npos) << wrk;
    ASSERT_FALSE(answers.empty());
    for (const std::string& answer : answers) {
        EXPECT_TRUE(IsStatus(answer, 200)) << answer.substr(0, 40);
        EXPECT_NE(answer.find("\r\n\r\n\xFF\xD8"), std::string::npos) << "a whole JPEG";
    }
    EXPECT_LT(kept.longestMissedRun, kMissedRunOfTheServer)
        << "frames missed in a row while flooded; wrk:\n"
        << wrk;
    // The machine's share of missed frames is a few in a hundred; a server whose turns held the
    // window's thread for a good part of a frame's time would take a quarter or more.
    EXPECT_GE(4 * kept.taken, 3 * kept.drawn)
        << kept.taken << " of " << kept.drawn << " frames taken while flooded";
}

// (b) Slow headers from eight addresses take every slot: a ninth address is still served, and
// every slow connection is closed once the header deadline has passed.
TEST_F(HttpServerLoad, SlowHeadersFromEightAddressesLeaveANinthServed) {
    StartServer();
    const int port = m_server->GetPort();
    constexpr int kPerAddress = 8;
    struct Slow {
        int fd;
        Clock::time_point opened;
        Clock::duration closedAfter{};
    };
    std::atomic<int> open = 0;
    auto slow = std::async(std::launch::async, [&] {
        std::vector<Slow> connections;
        for (int address = 2; address <= 9; ++address) {
            const std::string from = "127.0.0." + std::to_string(address);
            for (int i = 0; i < kPerAddress; ++i) {
                connections.push_back({Connect(port, from.c_str()), Clock::now()});
                send(connections.back().fd, "GET /a%20b.htm HTTP/1.0\r\n", 25, MSG_NOSIGNAL);
                ++open;
            }
        }
        // A header byte every 200 ms, as long as the connection stays.
        const auto giveUp = Clock::now() + kClientPatience;
        for (int left = open; left > 0 && Clock::now() < giveUp;) {
            std::this_thread::sleep_for(200ms);
            left = 0;
            for (Slow& connection : connections) {
                if (connection.closedAfter != Clock::duration{}) {
                    continue;
                }
                char byte;
                const ssize_t got = recv(connection.fd, &byte, 1, MSG_DONTWAIT);
                const bool closed = got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
                                    send(connection.fd, "x", 1, MSG_NOSIGNAL) < 0;
                if (closed) {
                    connection.closedAfter = Clock::now() - connection.opened;
                } else {
                    ++left;
                }
            }
        }
        for (Slow& connection : connections) {
            close(connection.fd);
        }
        return connections;
    });
    PumpWhile([&] { return open < 8 * kPerAddress || m_server->GetConnectionCount() < 64; });

    auto ninth = std::async(std::launch::async, [port] {
        std::vector<std::string> answers;
        for (int i = 0; i < 10; ++i) {
            answers.push_back(Ask(port, "127.0.0.1", "/a%20b.htm"));
        }
        return answers;
    });
    for (const std::string& answer : PumpUntil(ninth)) {
        EXPECT_TRUE(IsStatus(answer, 200)) << answer.substr(0, 40);
        EXPECT_NE(answer.find("blank name"), std::string::npos);
    }
    const auto deadline = std::chrono::milliseconds(CHttpServerLimits::kDefaultHeaderTimeoutMs);
    for (const Slow& connection : PumpUntil(slow)) {
        EXPECT_NE(connection.closedAfter, Clock::duration{}) << "closed by the server";
        EXPECT_LT(connection.closedAfter, deadline + 20s);
    }
}

// (c) An address holding 100 idle connections still gets an answer to a request of its own.
TEST_F(HttpServerLoad, IdleConnectionsLeaveTheirAddressAnAnswer) {
    StartServer();
    const int port = m_server->GetPort();
    auto idle = std::async(std::launch::async, [port] {
        std::vector<int> connections;
        for (int i = 0; i < 100; ++i) {
            connections.push_back(Connect(port, "127.0.0.2"));
        }
        return connections;
    });
    std::vector<int> connections = PumpUntil(idle);
    PumpWhile([&] {
        return m_server->GetConnectionCount() < CHttpServerLimits::kDefaultConnectionsPerAddress;
    });
    auto request =
        std::async(std::launch::async, [port] { return Ask(port, "127.0.0.2", "/a%20b.htm"); });
    const std::string answer = PumpUntil(request);
    EXPECT_EQ(answer.rfind("HTTP/1.0 ", 0), 0u) << "an answer, not a dropped connection";
    EXPECT_LE(m_server->GetConnectionCount(), CHttpServerLimits::kDefaultConnectionsPerAddress)
        << "refused connections are not kept";
    for (int fd : connections) {
        close(fd);
    }
}

} // namespace
