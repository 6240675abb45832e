/*
 * Drives headless Chromium, through a Python script run as a child process, against the shipped
 * web root, served for two camera documents. A timer on the GUI thread feeds the window's camera a
 * new frame every 100 ms. The second camera, m_dark, has no window, so it never has a picture. The
 * script runs on another thread while the GUI thread pumps events. When the script creates a
 * marker file, the pump restarts the server once. The script prints what it saw as quoted keys and
 * values, and the test looks those up as text.
 */
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "netservices/gui/http_server.h"
#include "netservices/gui/http_test_client.h"
#include "netservices/http_document_camera.h"
#include "netservices/http_password.h"
#include "netservices/http_test_site.h"
#include "platform/user_services.h"
#include "support/camera_window_fixture.h"

#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/timer.h>

namespace {

// The camera's source: a new frame of another shade every tick, as a capture device delivers.
class CFrameSource : public wxTimer {
public:
    // Keeps a reference to the window, so the window must outlive the timer.
    CFrameSource(CCaptureWnd& window, int width, int height)
        : m_window(window), m_width(width), m_height(height) {}

    void Notify() override {
        auto frame = std::make_unique<CImage>();
        frame->Create(m_width, m_height, 24, -1);
        // The shade grows by 40 each tick and is cut to one byte, so frames run 40, 80, ..., 240,
        // then 280 & 0xFF = 24. Two frames in a row never have the same pixels.
        std::memset(frame->GetBits(), (m_shade += 40) & 0xFF, frame->GetImageSize());
        // The frame is put in place first, then announced through OnNewFrame.
        m_window.m_currentFrame = std::move(frame);
        m_window.OnNewFrame(0, 0);
    }

private:
    CCaptureWnd& m_window;
    int m_width;
    int m_height;
    int m_shade = 0;
};

// A user in headless Chromium against the shipped pages of the web root and two real camera
// documents, one of them without a picture; the browser is driven through the pages' own form
// and links.
class HttpBrowser : public qm::test::CameraWindowOf<CCaptureWnd, qm::test::NoDispatch> {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        qm::InstallUserServices({[](const std::string&, UINT) { return qm::IDOK; }});
        // std::filesystem::copy without an overwrite option reports an error for a file already
        // there, so the root is emptied before the shipped pages are copied in.
        std::filesystem::remove_all(web.root());
        std::filesystem::copy(std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "resources" /
                                  "HttpRoot",
                              web.root(), std::filesystem::copy_options::recursive);
        CameraWindowOf::SetUp();
        // The second camera gets the same image folder as the first but no capture window.
        m_dark.SetDefaults();
        m_dark.SetTitle("Porch.qlm");
        m_dark.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = web.images().string() + "/";
        });
        m_settings.root = web.root().string();
        // Port 0 lets the system choose a port; StartServer writes the chosen port back into
        // m_settings.
        m_settings.port = 0;
        // The password holds a space, which the browser script types into the form.
        m_settings.passwordHash = HashHttpPassword("pass word");
        StartServer();
    }
    void TearDown() override {
        // The server goes first, while the cameras it serves still exist.
        m_server.reset();
        CameraWindowOf::TearDown();
        qm::InstallUserServices({});
    }
    void PrepareCamera() override {
        m_doc.SetTitle("Garage.qlm");
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_addTitle = FALSE;
            // What a capture source records once it knows its frames' size.
            records.m_captureSettings.m_width = kWidth;
            records.m_captureSettings.m_height = kHeight;
            records.m_captureSettings.m_imageDir = web.images().string() + "/";
        });
        m_doc.ScanImageFolder("", nullptr);
    }

    // A new server, as the program's start or the settings sheet's Apply makes it: logins of
    // the one before are gone.
    void StartServer() {
        // The old server is destroyed before the new one is built, so that it gives up the port
        // (kept in m_settings.port after the first start) before the new server binds it.
        m_server.reset();
        m_server = std::make_unique<CHttpServer>(m_settings, &m_cameras);
        // ASSERT_TRUE inside a void helper only returns from StartServer; the test itself goes on.
        ASSERT_TRUE(m_server->Start());
        // After this the settings name a fixed port, so each later restart binds the same address
        // the browser already uses.
        m_settings.port = m_server->GetPort();
    }

    qm::test::CWebFixture web;
    CQuillmereDoc m_dark; // a second camera, without a window: it has no picture
    CDocumentCameraDirectory m_cameras;
    CHttpServerSettings m_settings;
    std::unique_ptr<CHttpServer> m_server;
};

TEST_F(HttpBrowser, LogsInThroughTheShippedFormAndWatchesTheLivePicture) {
    // A new frame every 100 ms for as long as the browser visits.
    CFrameSource frames(*m_window, kWidth, kHeight);
    frames.Start(100);
    qm::test::TempDir work;
    const std::filesystem::path restart = work / "restart";
    const char* screenshots = std::getenv("QM_SCREENSHOT_DIR");
    // The script's arguments are the base URL, the page to reach, the password, the path of the
    // restart marker, a browser profile folder and, if set, a folder for screenshots.
    std::vector<std::string> arguments = {"python3",
                                          (std::filesystem::path(std::getenv("QM_SOURCE_DIR")) /
                                           "tests" / "netservices" / "gui" / "browser_visit.py")
                                              .string(),
                                          "http://127.0.0.1:" + std::to_string(m_server->GetPort()),
                                          "/Doc$1/live.htm",
                                          "pass word",
                                          restart.string(),
                                          (work / "profile").string()};
    if (screenshots) {
        arguments.push_back(screenshots);
    }
    // The script runs on another thread because the GUI thread has to keep pumping events for the
    // server and the frame timer; the child process is given at most five minutes.
    std::future<std::string> visit = std::async(std::launch::async, [arguments] {
        return qm::RunChildProcess(arguments, "", std::chrono::minutes(5)).output;
    });
    bool restarted = false;
    // Returns true while the visit runs, and restarts the server only once, the first time the
    // marker file is seen.
    qm::test::PumpWhile([&] {
        if (!restarted && std::filesystem::exists(restart)) {
            StartServer();
            restarted = true;
        }
        // A zero-length wait only polls whether the script has finished.
        return visit.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
    });
    frames.Stop();
    const std::string seen = visit.get();

    // The script reports failures under an "error" key, so any such key fails the test and prints
    // the whole output.
    EXPECT_EQ(seen.find("\"error\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("\"asked\": \"/login.htm?Target=/Doc$1/live.htm\""), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("\"refused\": \"/login.htm?Refused=1&Target=/Doc$1/live.htm\""),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("\"refusedMessage\": \"That password was not accepted."), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("\"landed\": \"/Doc$1/live.htm\""), std::string::npos) << seen;
    // Two pictures with different pixels, declared at the size they have.
    EXPECT_NE(seen.find("\"declared\": [160, 120], \"natural\": [160, 120]"), std::string::npos)
        << seen;
    // The first camera has a picture and gives no reason; the second says it has not delivered one
    // yet.
    EXPECT_NE(seen.find("\"reasons\": [\"\", \"The camera has not delivered a picture yet.\"]"),
              std::string::npos)
        << seen;
    EXPECT_TRUE(restarted);
    // The login redirect after the restart carries a percent-encoded Target. The browser's session
    // from the server before the restart was not accepted by the new one.
    EXPECT_NE(seen.find("\"afterRestart\": \"/login.htm?Target=%2FDoc%241%2Flive.htm\""),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("\"landedAgain\": \"/Doc$1/live.htm\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("\"loggedOut\": \"/login.htm\""), std::string::npos) << seen;
    // After logging out, the live page sends the browser back to the login form again.
    EXPECT_NE(seen.find("\"afterLogout\": \"/login.htm?Target=/Doc$1/live.htm\""),
              std::string::npos)
        << seen;
}

} // namespace
