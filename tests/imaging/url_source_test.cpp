/*
 * Tests CUrlSource, which fetches a camera picture from an http address or a local file and hands
 * it out as a frame. The tests run against a python3 peer serving a folder the test rewrites and,
 * for logins, a lighttpd peer. UrlCamera runs the test thread's queue until the source posts
 * UM_FILEREADY, so each Request is one fetch reported back. Transfer limits, the tick source and
 * the login hook are process-wide, and tests that change them rely on TearDown to restore them.
 * Peers are paused with SIGSTOP to hold a fetch, and a private TMPDIR shows any file a fetch
 * leaves behind.
 */
#include "imaging/bind_callback.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"
#include "imaging/image_magick.h"
#include "imaging/url_source_fixture.h"
#include "platform/child_process.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/user_services.h"
#include "support/lighttpd_peer.h"
#include "support/peer_process.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using qm::test::LighttpdPeer;
using qm::test::PeerProcess;
using qm::test::UrlCamera;

bool SamePixels(const CImage& a, const CImage& b) {
    // Sizes are compared before memcmp, so it never reads past the shorter buffer.
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetImageSize() == b.GetImageSize() &&
           std::memcmp(a.GetBits(), b.GetBits(), a.GetImageSize()) == 0;
}

std::unique_ptr<CImage> Loaded(const std::filesystem::path& file) {
    auto image = std::make_unique<CImage>();
    image->Load(file.string());
    return image;
}

// Two 640x480 JPEGs by ImageMagick, served by python3 from a folder the test rewrites.
class UrlSourceTest : public testing::Test {
protected:
    void SetUp() override {
        qm::test::ClearProxyVariables();
        // Logins typed in a test are kept for the run, so they are dropped here to keep each
        // test's login questions its own.
        CBindCallback::ForgetTypedLogins();
        ASSERT_TRUE(qm::test::Magick("-size 640x480 gradient:red-blue " +
                                     qm::test::Quoted(m_pictures / "a.jpg")));
        ASSERT_TRUE(qm::test::Magick("-size 640x480 plasma:fractal -seed 7 " +
                                     qm::test::Quoted(m_pictures / "b.jpg")));
        ASSERT_TRUE(qm::test::Magick("-size 640x480 gradient:green-yellow " +
                                     qm::test::Quoted(m_pictures / "c.bmp")));
        ASSERT_TRUE(qm::test::Magick("-size 640x480 gradient:white-black " +
                                     qm::test::Quoted(m_pictures / "d.png")));
        // Every test starts with a.jpg served as cam.jpg.
        Publish("a.jpg");
        m_peer = std::make_unique<PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        ASSERT_GT(m_peer->Port(), 0);
    }
    void TearDown() override {
        // Restores the process-wide login hook, transfer limits and tick source that tests change,
        // so later tests see the defaults.
        qm::InstallUserServices({});
        CUrlSource::SetTransferLimits(qm::kFrameTransferLimits);
        qm::SetTickSource({});
    }

    // Replaces the served picture at once, as a camera that writes and renames does.
    void Publish(const std::string& picture, const std::string& name = "cam.jpg") {
        // Both names live in the served folder, so the rename replaces cam.jpg in one step and a
        // fetch sees either the old or the new picture, never a half-copied one.
        std::filesystem::copy_file(m_pictures / picture, m_served / "next",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(m_served / "next", m_served / name);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_peer->Port()) + path;
    }

    // m_tmp is declared first, so TMPDIR is set before the other members are built and unset only
    // after they are destroyed; m_peer, declared last, is destroyed first.
    qm::test::PrivateTmpDir m_tmp;
    qm::test::TempDir m_pictures;
    qm::test::TempDir m_served;
    std::unique_ptr<PeerProcess> m_peer;
};

TEST_F(UrlSourceTest, EachChangeGivesOneFrameWithItsPixels) {
    // Rotation 1 with kFrameMirrored turns and mirrors each frame; the expected pixels are made
    // from the file by the same RotateMirrorImage.
    for (int rotation : {0, 1 | kFrameMirrored}) {
        SCOPED_TRACE(rotation);
        Publish("a.jpg");
        UrlCamera camera(Url("/cam.jpg"));
        camera.m_client.m_settings.m_rotateMirror = rotation;
        auto expect = [&](const std::string& picture) {
            std::unique_ptr<CImage> plain = Loaded(m_pictures / picture);
            std::unique_ptr<CImage> turned = RotateMirrorImage(
                *plain->GetDIB(), plain->GetBits(), plain->GetImageSize(), rotation, nullptr);
            return SamePixels(*camera.m_client.m_currentFrame, *turned);
        };

        ASSERT_TRUE(camera.Request());
        EXPECT_EQ(camera.m_client.m_newFrames, 1);
        EXPECT_TRUE(expect("a.jpg"));
        EXPECT_FALSE(camera.m_client.m_waiting);

        // The picture is unchanged, so the fetch is reported but hands out no frame, and the
        // client stays waiting.
        ASSERT_TRUE(camera.Request());
        EXPECT_EQ(camera.m_client.m_newFrames, 1);
        EXPECT_TRUE(camera.m_client.m_waiting);

        Publish("b.jpg");
        ASSERT_TRUE(camera.Request());
        EXPECT_EQ(camera.m_client.m_newFrames, 2);
        EXPECT_TRUE(expect("b.jpg"));
    }
    // No picture goes through a file.
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

// Pages declare a camera's picture by its frame size, which for a URL camera is the size of the
// pictures it fetches, whatever the settings said before.
TEST_F(UrlSourceTest, FrameSizeFollowsThePictures) {
    ASSERT_TRUE(qm::test::Magick("-size 320x256 gradient:red-blue " +
                                 qm::test::Quoted(m_pictures / "e.jpg")));
    UrlCamera camera(Url("/cam.jpg"));
    for (const auto& [picture, width, height] :
         {std::tuple{"a.jpg", 640, 480}, std::tuple{"e.jpg", 320, 256}}) {
        Publish(picture);
        ASSERT_TRUE(camera.Request());
        // The settings take the size of the last picture fetched: 640×480, then 320×256.
        EXPECT_EQ(camera.m_client.m_settings.m_width, width) << picture;
        EXPECT_EQ(camera.m_client.m_settings.m_height, height) << picture;
    }
}

// A camera keeps its connection from frame to frame, and its pictures never touch the disk.
TEST_F(UrlSourceTest, FramesComeOverOneKeptConnectionWithoutFiles) {
    UrlCamera camera(Url("/cam.jpg"));
    for (const char* picture : {"a.jpg", "b.jpg", "a.jpg", "b.jpg"}) {
        Publish(picture);
        ASSERT_TRUE(camera.Request());
        EXPECT_TRUE(m_tmp.LeftFiles().empty());
    }
    EXPECT_EQ(camera.m_client.m_newFrames, 4);

    qm::HttpSession session;
    qm::HttpTransfer transfer;
    // The peer's /clients page gives four lines for the four fetches, and all four are equal, so
    // one connection carried every fetch.
    transfer.url = Url("/clients");
    std::vector<unsigned char> clients;
    ASSERT_EQ(session.TransferToMemory(transfer, clients).status, 200);
    std::istringstream lines(std::string(clients.begin(), clients.end()));
    std::vector<std::string> ports;
    for (std::string port; std::getline(lines, port);) {
        ports.push_back(port);
    }
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(std::set<std::string>(ports.begin(), ports.end()).size(), 1u);
}

TEST_F(UrlSourceTest, NameDecidesHowThePictureIsRead) {
    std::filesystem::copy_file(m_pictures / "c.bmp", m_served / "c.bmp");
    std::filesystem::copy_file(m_pictures / "d.png", m_served / "d.png");
    std::filesystem::copy_file(m_pictures / "a.jpg", m_served / "snapshot");
    std::filesystem::copy_file(m_pictures / "c.bmp", m_served / "c.BMP");
    struct Case {
        std::string device;
        std::string picture; // empty: no frame, "Could not read source file."
    };
    // The suffix of the last path segment picks the reader, ignoring query and case:
    // "/c.BMP?size=2.jpg" is read as a bitmap and "/snapshot" as a JPEG. UrlSourceSuffix maps .png
    // to .jpg, and the PNG gives no frame. File paths are read directly, and ftp gives no frame.
    const Case cases[] = {
        {Url("/cam.jpg?x=1"), "a.jpg"},
        {Url("/c.bmp"), "c.bmp"},
        {Url("/c.BMP?size=2.jpg"), "c.bmp"},
        {Url("/d.png"), ""},
        {Url("/snapshot"), "a.jpg"},
        {"Http://127.0.0.1:" + std::to_string(m_peer->Port()) + "/snapshot", "a.jpg"},
        {(m_pictures / "c.bmp").string(), "c.bmp"},
        {(m_pictures / "a.jpg").string(), "a.jpg"},
        {(m_pictures / "missing.jpg").string(), ""},
        {"ftp://127.0.0.1/a.jpg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        UrlCamera camera(c.device);
        // Failures are reported too, so Request returns true in every case; only the frame count
        // tells success.
        ASSERT_TRUE(camera.Request());
        if (c.picture.empty()) {
            EXPECT_EQ(camera.m_client.m_newFrames, 0);
            EXPECT_EQ(camera.m_source.GetErrorText(), qm::LoadString(2012));
        } else {
            ASSERT_EQ(camera.m_client.m_newFrames, 1);
            EXPECT_TRUE(
                SamePixels(*camera.m_client.m_currentFrame, *Loaded(m_pictures / c.picture)));
        }
    }
    // No picture goes through a file.
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

TEST_F(UrlSourceTest, ExtensionComesFromTheLastPathSegment) {
    // Only .bmp or .jpg comes out: .bmp when the last path segment ends with it in any case, .jpg
    // otherwise, including no extension and an empty string; query and fragment are left out.
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:8080/snapshot", ".jpg"},
        {"http://cam.example/a.jpg?x=1", ".jpg"},
        {"http://cam.example/image.BMP", ".bmp"},
        {"http://cam.example/image.bmp?b=.jpg", ".bmp"},
        {"http://cam.example/pic.png", ".jpg"},
        {"http://cam.example/dir.bmp/pic", ".jpg"},
        {"http://cam.example/pic.jpg#x.bmp", ".jpg"},
        {"/home/user/pictures/x.bmp", ".bmp"},
        {"", ".jpg"},
    };
    for (const auto& [source, suffix] : cases) {
        EXPECT_EQ(UrlSourceSuffix(source), suffix) << source;
    }
}

TEST_F(UrlSourceTest, CutAnswerGivesNoFrame) {
    // With or without a length given, the cut answer makes no frame, and the error text is neither
    // empty nor string 2070.
    for (std::string path : {"/cut/cam.jpg?length=1", "/cut/cam.jpg"}) {
        SCOPED_TRACE(path);
        UrlCamera camera(Url(path));
        ASSERT_TRUE(camera.Request());
        EXPECT_EQ(camera.m_client.m_newFrames, 0);
        EXPECT_FALSE(camera.m_client.m_currentFrame);
        EXPECT_NE(camera.m_source.GetErrorText(), "");
        EXPECT_NE(camera.m_source.GetErrorText(), qm::LoadString(2070));
    }
    // No picture goes through a file.
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

TEST_F(UrlSourceTest, FailuresShowTheirReason) {
    struct Case {
        std::string device;
        std::string errorText; // empty: any text of libcurl's
    };
    // Statuses 404 and 500 give a fixed text; a refused port, /loop and a redirect to a file:
    // address give libcurl's own text.
    const Case cases[] = {
        {Url("/status/404"), "HTTP Error: 404"},      {Url("/status/500"), "HTTP Error: 500"},
        {"http://127.0.0.1:1/cam.jpg", ""},           {Url("/loop"), ""},
        {Url("/redirect?to=file:///etc/passwd"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        UrlCamera camera(c.device);
        // A new source shows no error text before its first fetch.
        EXPECT_EQ(camera.m_source.GetErrorText(), "");
        ASSERT_TRUE(camera.Request());
        EXPECT_EQ(camera.m_client.m_newFrames, 0);
        std::string text = camera.m_source.GetErrorText();
        if (c.errorText.empty()) {
            EXPECT_NE(text, "");
            EXPECT_NE(text, qm::LoadString(2070));
        } else {
            EXPECT_EQ(text, c.errorText);
        }
    }
}

// A server that never answers, or trickles, and one that sends its login page instead of the
// picture (as a web server of ours does without the password) are told in the program's words.
TEST_F(UrlSourceTest, SilentSlowAndPasswordAskingServersSayWhy) {
    // Short limits make the silent and slow peers fail well within the 30 s that Request allows.
    CUrlSource::SetTransferLimits({2s, 1s, 3s, qm::kMiB});
    std::ofstream(m_served / "login.htm") << "<html>login page</html>";
    // The expected text is cut before its "0 s", so only the part before the elapsed count is
    // compared; rfind at 0 then checks it as a prefix.
    const std::string noAnswer = qm::FormatString(IDS_TRANSFER_NO_ANSWER, "127.0.0.1", 0);
    const struct {
        std::string device;
        std::string begins;
    } cases[] = {
        {Url("/silent"), noAnswer.substr(0, noAnswer.find("0 s"))},
        {Url("/slow/cam.jpg"), noAnswer.substr(0, noAnswer.find("0 s"))},
        {Url("/redirect?to=/login.htm"), qm::LoadString(IDS_TRANSFER_PASSWORD_ASKED)},
        {Url("/status/401"), qm::LoadString(IDS_TRANSFER_PASSWORD_ASKED)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        UrlCamera camera(c.device);
        ASSERT_TRUE(camera.Request(30s));
        EXPECT_EQ(camera.m_client.m_newFrames, 0);
        EXPECT_EQ(camera.m_source.GetErrorText().rfind(c.begins, 0), 0u)
            << camera.m_source.GetErrorText();
    }
}

TEST_F(UrlSourceTest, FailingCameraKeepsShowingWhyWhileItRetries) {
    UrlCamera camera(Url("/status/404"));
    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(camera.m_source.GetErrorText(), "HTTP Error: 404");
    camera.m_client.m_waiting = TRUE;
    camera.m_source.RequestFrame(&camera.m_client);
    // A new request keeps the last failure's text shown while its own fetch runs.
    EXPECT_EQ(camera.m_source.GetErrorText(), "HTTP Error: 404");
    camera.m_source.Stop(TRUE);
}

TEST_F(UrlSourceTest, DeviceChangeClearsThePictureAtOnce) {
    UrlCamera camera(Url("/cam.jpg"));
    ASSERT_TRUE(camera.Request());
    ASSERT_TRUE(camera.m_client.m_currentFrame);
    const int invalidated = camera.m_client.m_invalidated;
    camera.m_client.m_settings.m_deviceName = Url("/status/404");
    camera.m_client.m_waiting = TRUE;
    // A changed device name takes effect at the next request: the old frame is dropped, the window
    // invalidated once and the text reset to string 2070 at once, before the new fetch reports.
    camera.m_source.RequestFrame(&camera.m_client);
    EXPECT_FALSE(camera.m_client.m_currentFrame);
    EXPECT_EQ(camera.m_client.m_invalidated, invalidated + 1);
    EXPECT_EQ(camera.m_source.GetErrorText(), qm::LoadString(2070));
    camera.m_source.Stop(TRUE);
}

TEST_F(UrlSourceTest, StalledServerEndsWithinTheLimitsAndRecovers) {
    CUrlSource::SetTransferLimits({2s, 1s, 3s, qm::kMiB});
    UrlCamera camera(Url("/cam.jpg"));
    ::kill(m_peer->Pid(), SIGSTOP);
    // The peer was frozen just above, so this fetch gets no answer and must end by the limits; the
    // result is kept so the peer is resumed before any assertion can end the test.
    const bool reported = camera.Request(30s);
    ::kill(m_peer->Pid(), SIGCONT);
    ASSERT_TRUE(reported);
    EXPECT_EQ(camera.m_client.m_newFrames, 0);
    EXPECT_NE(camera.m_source.GetErrorText(), qm::LoadString(2070));
    EXPECT_NE(camera.m_source.GetErrorText(), "");

    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(camera.m_client.m_newFrames, 1);
    // No picture goes through a file.
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

// A camera is away from a fetch that fails, or from the moment a fetch has gone without a
// picture past the time limit, up to the next picture, which counts when it is the same as the
// last: an unchanged picture is a camera that works.
TEST_F(UrlSourceTest, AwayOnlyWhileItFailsOrGivesNoPictureInTime) {
    CUrlSource::SetTransferLimits({10s, 5s, 60s, qm::kMiB});
    // A fake tick source in milliseconds lets the test move time without waiting.
    std::uint64_t now = 1000000;
    qm::SetTickSource([&] { return now; });
    UrlCamera camera(Url("/cam.jpg"));
    CUrlSource& source = camera.m_source;
    ASSERT_TRUE(camera.Request());
    EXPECT_FALSE(source.HasStreamEnded());

    const struct {
        const char* what;
        const char* served; // null: the file is away
        bool away;
    } steps[] = {
        {"the same picture again", "cam.jpg", false},
        {"the picture away", nullptr, true},
        {"the same picture back", "cam.jpg", false},
        {"the same picture once more", "cam.jpg", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.served) {
            // Republishing a.jpg serves the same picture again: the fetch succeeds without a new
            // frame, so m_newFrames stays 1 throughout.
            Publish("a.jpg");
        } else {
            std::filesystem::remove(m_served / "cam.jpg");
        }
        now += 1000;
        const std::uint64_t lastSign = source.GetLastSignOfLife();
        ASSERT_TRUE(camera.Request());
        EXPECT_EQ(source.HasStreamEnded() != FALSE, step.away);
        // The last sign of life moves only on a fetch that got a picture, even an unchanged one;
        // the removed file leaves it where it was.
        EXPECT_EQ(source.GetLastSignOfLife() != lastSign, !step.away);
        EXPECT_EQ(camera.m_client.m_newFrames, 1);
    }

    ::kill(m_peer->Pid(), SIGSTOP);
    const int reports = camera.m_fileReadies;
    camera.m_client.m_waiting = TRUE;
    // The fetch now hangs on the frozen peer and nothing runs the queue, so only the tick source
    // decides HasStreamEnded: 5000 ms is within the limit, 7000 ms is past it, and the error text
    // then names 7 for those 7000 ms.
    source.RequestFrame(&camera.m_client);
    now += 5000;
    EXPECT_FALSE(source.HasStreamEnded()) << "within the time limit";
    EXPECT_EQ(source.GetErrorText(), qm::LoadString(2070));
    now += 2000;
    EXPECT_TRUE(source.HasStreamEnded()) << "past the time limit";
    EXPECT_EQ(source.GetErrorText(), qm::FormatString(IDS_TRANSFER_NO_ANSWER, "127.0.0.1", 7));
    ::kill(m_peer->Pid(), SIGCONT);
    ASSERT_TRUE(qm::test::RunQueueUntil(
        camera.m_queue, [&] { return camera.m_fileReadies > reports; }, 60s));
    // Once resumed, the peer answers, and the late picture counts as a sign of life.
    EXPECT_FALSE(source.HasStreamEnded()) << "the late picture is an answer";
}

// A worker still on a fetch well past the transfer's time limit is held where no limit reaches
// it: the camera, never reopened, leaves it and asks again.
TEST_F(UrlSourceTest, AFetchHeldPastItsTimeLimitIsLeftAndAskedAgain) {
    auto peer = [&](const std::string& path) {
        // curl in a child process talks to the peer apart from the source's own connection.
        return qm::RunChildProcess({"curl", "-s", Url(path)}, "", 30s).output;
    };
    // Its stall limit ends the held fetch by itself only long after the test.
    CUrlSource::SetTransferLimits({10s, 60s, 60s, qm::kMiB});
    std::uint64_t now = 1000000;
    qm::SetTickSource([&] { return now; });
    UrlCamera camera(Url("/cam.jpg"));
    // The /pace?stop=5 page sets the peer's pacing so that the camera's fetch is held; "/pace"
    // alone below lets it go.
    peer("/pace?stop=5");
    camera.m_client.m_waiting = TRUE;
    camera.m_source.RequestFrame(&camera.m_client);
    // The peer's /requests list shows that the camera's fetch has arrived before the clock is
    // moved.
    ASSERT_TRUE(qm::test::WaitFor([&] { return peer("/requests") == "/cam.jpg\n"; }, 30s));
    // Moving the fake clock 60000 ms plus kStopWaitMs past the request, with the held fetch still
    // open, puts the camera past the time limit at the next RequestFrame.
    now += 60000 + CUrlSource::kStopWaitMs;
    camera.m_source.RequestFrame(&camera.m_client);
    EXPECT_TRUE(camera.m_source.HasStreamEnded()) << "past the time limit";

    peer("/pace");
    now += 1;
    // A request one tick later starts a second fetch instead of waiting on the held one, and the
    // peer then lists /cam.jpg twice.
    camera.m_source.RequestFrame(&camera.m_client);
    ASSERT_TRUE(qm::test::RunQueueUntil(
        camera.m_queue, [&] { return camera.m_client.m_newFrames == 1; }, 60s));
    EXPECT_FALSE(camera.m_source.HasStreamEnded());
    EXPECT_EQ(peer("/requests"), "/cam.jpg\n/cam.jpg\n");
}

TEST_F(UrlSourceTest, StopDuringAHangingDownloadLetsTheWorkerGo) {
    UrlCamera camera(Url("/cam.jpg"));
    ::kill(m_peer->Pid(), SIGSTOP);
    camera.m_client.m_waiting = TRUE;
    camera.m_source.RequestFrame(&camera.m_client);
    camera.m_source.Stop(TRUE);
    ::kill(m_peer->Pid(), SIGCONT);
    // The cancelled worker reports to a source that no longer waits for it.
    camera.m_queue.RunNext(60s);
    camera.m_queue.RunPending();
    EXPECT_EQ(camera.m_client.m_newFrames, 0);
    // After the stop, a fresh request fetches normally.
    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(camera.m_client.m_newFrames, 1);
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

TEST_F(UrlSourceTest, DestroyedSourceLeavesNoFile) {
    ::kill(m_peer->Pid(), SIGSTOP);
    {
        // The camera and its source are destroyed while the fetch hangs on the frozen peer; after
        // the peer resumes, no qm-url- file may remain in TMPDIR.
        UrlCamera camera(Url("/cam.jpg"));
        camera.m_client.m_waiting = TRUE;
        camera.m_source.RequestFrame(&camera.m_client);
    }
    ::kill(m_peer->Pid(), SIGCONT);
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

TEST_F(UrlSourceTest, HugeOrEndlessBodiesEndCleanly) {
    // The fourth limit, kMiB elsewhere, is cut to 10000, which an endless body, the full 640×480
    // JPEG file and /dev/zero all exceed, so each ends with an error text and no frame.
    CUrlSource::SetTransferLimits({2s, 2s, 20s, 10000});
    for (const std::string& device :
         {Url("/endless"), (m_pictures / "a.jpg").string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(device);
        UrlCamera camera(device);
        ASSERT_TRUE(camera.Request());
        EXPECT_EQ(camera.m_client.m_newFrames, 0);
        EXPECT_NE(camera.m_source.GetErrorText(), "");
    }
    // No picture goes through a file.
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

// A picture file that never arrives (a FIFO nobody writes) is a failed fetch after the camera's
// time-out, read on the source's worker: meanwhile a camera on a file that does arrive goes on
// getting its changed pictures on the same GUI thread.
TEST_F(UrlSourceTest, FileThatNeverArrivesFailsAfterItsTimeOutAndHoldsNoOtherCamera) {
    CUrlSource::SetTransferLimits({2s, 2s, 4s, qm::kMiB});
    const std::filesystem::path fifo = m_pictures / "door.jpg";
    // Opening a FIFO for reading blocks until someone opens it for writing, so this one stands for
    // a file that never arrives.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    UrlCamera stalled(fifo.string());
    stalled.m_client.m_waiting = TRUE;
    stalled.m_source.RequestFrame(&stalled.m_client);
    // The request returns at once, leaving string 2070 shown, while the read goes on in the
    // source's worker.
    EXPECT_EQ(stalled.m_source.GetErrorText(), qm::LoadString(2070));

    const std::filesystem::path published = m_pictures / "garage.jpg";
    qm::test::UrlSourceClient other;
    other.m_settings.m_deviceName = published.string();
    other.m_settings.m_sourceType = 3;
    // A second source on an ordinary file reports through the same thread's queue, the only
    // DispatchQueue in the test, so its frames arrive while the FIFO's read is still blocked.
    CUrlSource otherSource(&other);
    int otherReports = 0;
    other.m_onFileReady = [&] {
        otherSource.OnFileReady();
        ++otherReports;
    };
    // In the order a, b, a, each copy differs from the picture before it, so each request gives a
    // new frame, three in all.
    for (const char* picture : {"a.jpg", "b.jpg", "a.jpg"}) {
        std::filesystem::copy_file(m_pictures / picture, published,
                                   std::filesystem::copy_options::overwrite_existing);
        const int before = otherReports;
        other.m_waiting = TRUE;
        otherSource.RequestFrame(&other);
        qm::test::RunQueueUntil(
            stalled.m_queue, [&] { return otherReports != before; }, 30s);
        stalled.m_queue.RunPending();
    }
    EXPECT_EQ(other.m_newFrames, 3);

    qm::test::RunQueueUntil(
        stalled.m_queue, [&] { return stalled.m_fileReadies != 0; }, 30s);
    // The FIFO's fetch reports exactly once, after its time-out, with string 2012 and no frame.
    EXPECT_EQ(stalled.m_fileReadies, 1);
    EXPECT_EQ(stalled.m_client.m_newFrames, 0);
    EXPECT_EQ(stalled.m_source.GetErrorText(), qm::LoadString(2012));
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
}

// Stopping a camera whose file never arrives ends its worker instead of letting it go after the
// stop's wait; a writer that comes later within the time-out delivers the picture.
TEST_F(UrlSourceTest, StoppingAFileThatNeverArrivesEndsItsWorkerAtOnce) {
    const std::filesystem::path fifo = m_pictures / "door.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    UrlCamera camera(fifo.string());
    camera.m_client.m_waiting = TRUE;
    camera.m_source.RequestFrame(&camera.m_client);
    const auto start = std::chrono::steady_clock::now();
    camera.m_source.Stop(TRUE);
    // Timed with the real clock: a Stop that waited out the full kStopWaitMs would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(CUrlSource::kStopWaitMs));
    EXPECT_TRUE(m_tmp.WaitUntilNoneLeft());
    // The stopped worker's report reaches a source that no longer waits for it.
    EXPECT_TRUE(camera.m_queue.RunNext(60s));
    EXPECT_EQ(camera.m_client.m_newFrames, 0);

    // The writer's open for writing blocks until the next request's worker opens the FIFO for
    // reading, and then it streams a.jpg through it.
    std::thread writer([&] {
        std::ifstream picture(m_pictures / "a.jpg", std::ios::binary);
        std::ofstream(fifo, std::ios::binary) << picture.rdbuf();
    });
    const bool reported = camera.Request();
    // Joined before any assertion, since destroying a std::thread that is still joinable ends the
    // program.
    writer.join();
    ASSERT_TRUE(reported);
    EXPECT_EQ(camera.m_source.GetErrorText(), qm::LoadString(2070));
    EXPECT_EQ(camera.m_client.m_newFrames, 1);
    ASSERT_TRUE(camera.m_client.m_currentFrame);
    EXPECT_TRUE(SamePixels(*camera.m_client.m_currentFrame, *Loaded(m_pictures / "a.jpg")));
}

// lighttpd asks for a login on /private/; python3 on another port answers 401 to anyone.
class UrlSourceLoginTest : public UrlSourceTest {
protected:
    void SetUp() override {
        UrlSourceTest::SetUp();
        std::filesystem::create_directory(m_served / "private");
        std::filesystem::copy_file(m_pictures / "a.jpg", m_served / "private/cam.jpg");
        // lighttpd's plain user file holds one account, cam with the password right.
        std::ofstream(m_users.Path() / "users") << "cam:right\n";
        // The config asks for a basic login under /private/ and redirects /moved to the python3
        // peer, which listens on another port.
        m_lighttpd = std::make_unique<LighttpdPeer>(
            m_served.Path().string(),
            "server.modules += (\"mod_auth\", \"mod_authn_file\", \"mod_redirect\")\n"
            "auth.backend = \"plain\"\n"
            "auth.backend.plain.userfile = \"" +
                (m_users.Path() / "users").string() +
                "\"\n"
                "auth.require = (\"/private/\" => (\"method\" => \"basic\", \"realm\" => "
                "\"cameras\","
                " \"require\" => \"valid-user\"))\n"
                "url.redirect = (\"^/moved$\" => \"" +
                Url("/auth/cam/right/cam.jpg") + "\")\n");
        ASSERT_GT(m_lighttpd->Port(), 0);
        // The login hook records each site it is asked about and answers with m_answer, returning
        // OK only when m_answerOk is set and Cancel otherwise.
        qm::InstallUserServices(
            {.askLogin = [this](const qm::LoginQuestion& question, qm::LoginAnswer& answer) {
                m_questions.push_back(question.site);
                answer = m_answer;
                return m_answerOk ? qm::IDOK : qm::IDCANCEL;
            }});
    }

    qm::test::TempDir m_users;
    std::unique_ptr<LighttpdPeer> m_lighttpd;
    std::vector<std::string> m_questions;
    qm::LoginAnswer m_answer;
    bool m_answerOk = false;
};

TEST_F(UrlSourceLoginTest, SecondStoredPairOpensTheCamera) {
    UrlCamera camera(m_lighttpd->Url("/private/cam.jpg"));
    // The stored pairs are tried in order, so the wrong one fails without asking and the second
    // opens the camera.
    camera.m_client.m_logins = {{"cam", "wrong"}, {"cam", "right"}};
    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(camera.m_client.m_newFrames, 1);
    EXPECT_EQ(m_questions, std::vector<std::string>{});
}

TEST_F(UrlSourceLoginTest, WithoutARightPairTheUserIsAskedOnce) {
    UrlCamera camera(m_lighttpd->Url("/private/cam.jpg"));
    camera.m_client.m_logins = {{"cam", "wrong"}};
    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(camera.m_client.m_newFrames, 0);
    EXPECT_EQ(camera.m_source.GetErrorText(), qm::LoadString(IDS_TRANSFER_PASSWORD_ASKED));
    // The question names the server, lighttpd's address with an empty path, not the picture's
    // path.
    EXPECT_EQ(m_questions, std::vector<std::string>{m_lighttpd->Url("")});

    // After Cancel the camera asks no more, until its address changes.
    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(m_questions.size(), 1u);
    // A new address, even on the same server, allows one more question.
    camera.m_client.m_settings.m_deviceName = m_lighttpd->Url("/private/cam.jpg?again");
    m_answerOk = true;
    m_answer = {"cam", "right"};
    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(camera.m_client.m_newFrames, 1);

    // The typed login is kept for that server during the run.
    UrlCamera second(m_lighttpd->Url("/private/cam.jpg"));
    // The second camera reuses the login typed for the first, so no third question is asked.
    ASSERT_TRUE(second.Request());
    EXPECT_EQ(second.m_client.m_newFrames, 1);
    EXPECT_EQ(m_questions.size(), 2u);
}

TEST_F(UrlSourceLoginTest, StoredPairsNeverReachAnotherServer) {
    UrlCamera camera(m_lighttpd->Url("/moved"));
    // /moved redirects to the python3 peer, whose 401 the stored pairs never answer; the user is
    // asked once, for that peer's site.
    camera.m_client.m_logins = {{"cam", "right"}, {"cam", "other"}};
    ASSERT_TRUE(camera.Request());
    EXPECT_EQ(camera.m_client.m_newFrames, 0);
    EXPECT_EQ(camera.m_source.GetErrorText(), qm::LoadString(IDS_TRANSFER_PASSWORD_ASKED));
    EXPECT_EQ(m_questions, std::vector<std::string>{Url("")});

    // The peer's own record of what reached it: no Authorization line at all.
    qm::HttpTransfer transfer;
    transfer.url = Url("/headers");
    qm::test::TempDir scratch;
    std::string file = (scratch / "headers").string();
    // The file is created empty and opened read-write so that TransferToFile can write the peer's
    // /headers answer into it.
    std::ofstream{file};
    int fd = ::open(file.c_str(), O_RDWR);
    qm::TransferToFile(transfer, fd);
    ::close(fd);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("User-Agent"), std::string::npos);
    // A User-Agent line shows that headers were recorded at all, so the missing Authorization line
    // means no stored pair reached this peer.
    EXPECT_EQ(text.find("Authorization"), std::string::npos) << text;
}

} // namespace
