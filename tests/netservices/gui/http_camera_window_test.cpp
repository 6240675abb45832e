/*
 * Checks the web server against a real capture window: live.jpg is the window's current frame as a
 * JPEG, and the switcher toggles the camera. Starting goes through the frame's
 * ID_START_SUPERVISION command; stopping goes directly. Pages are built from templates for the
 * open camera. Frames are put into the window by hand rather than by a device. Answers are fetched
 * with curl, and pictures are checked with ImageMagick's identify, both run through
 * RunWhileServing.
 */
#include "engine/capture_control.h"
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

#include <gtest/gtest.h>
#include <wx/frame.h>

namespace {

using qm::test::RunWhileServing;

// The camera's frame answers the start command as the video pane, the only window that knows
// the camera's start delay, does.
class HttpCameraWindow : public qm::test::CameraWindowOf<CCaptureWnd, qm::test::NoDispatch> {
protected:
    void SetUp() override {
        qm::InstallUserServices({[](const std::string&, UINT) { return qm::IDOK; }});
        CameraWindowOf::SetUp();
        // Stands in for the video pane's handler: it counts each start command and marks the
        // action handler running, so a test can tell a start that went through the command from
        // one that did not.
        m_frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                ++m_starts;
                m_doc.m_actionHandler.SetRunning(TRUE);
            },
            static_cast<int>(ID_START_SUPERVISION));

        // A server with no password, on a port the system chooses.
        CHttpServerSettings settings;
        settings.root = web.root().string();
        settings.port = 0;
        m_server = std::make_unique<CHttpServer>(settings, &m_cameras);
        ASSERT_TRUE(m_server->Start());
    }
    void TearDown() override {
        m_server.reset();
        CameraWindowOf::TearDown();
        qm::InstallUserServices({});
    }
    void PrepareCamera() override {
        m_doc.SetTitle("Garage.qlm");
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_addTitle = FALSE;
            records.m_captureSettings.m_imageDir = web.images().string() + "/";
        });
        m_doc.ScanImageFolder("", nullptr);
    }

    // A frame from the source, announced as the source announces it.
    void ShowFrame(int width, int height) {
        // Replaces the window's frame with a new 24-bit image of the given size and announces it
        // as a capture source would.
        m_window->m_currentFrame = std::make_unique<CImage>();
        m_window->m_currentFrame->Create(width, height, 24, -1);
        m_window->OnNewFrame(0, 0);
    }

    // The status line and headers of curl's answer; the body goes to a file.
    std::string Curl(const std::string& path, const std::filesystem::path& body) {
        // "-D -" writes the status line and headers to standard output and "-o" writes the body to
        // the file; each request gets up to 20 seconds.
        return RunWhileServing({"curl", "-s", "-D", "-", "-o", body.string(), "--max-time", "20",
                                "http://127.0.0.1:" + std::to_string(m_server->GetPort()) + path});
    }

    std::string Identify(const std::filesystem::path& file) {
        // Prints the picture's format and size, for example "JPEG 64x48" for the first frame
        // below.
        return RunWhileServing({"identify", "-format", "%m %wx%h", file.string()});
    }

    qm::test::CWebFixture web;
    int m_starts = 0;
    CDocumentCameraDirectory m_cameras;
    std::unique_ptr<CHttpServer> m_server;
};

TEST_F(HttpCameraWindow, LivePictureIsTheWindowsCurrentFrameAsAWholeJpeg) {
    const auto body = web.dir / "live.jpg";
    // Before any frame has been shown, the window has no picture, so the server answers 404.
    EXPECT_NE(Curl("/Doc$1/live.jpg", body).find("HTTP/1.0 404"), std::string::npos)
        << "no frame yet";

    ShowFrame(64, 48);
    std::string head = Curl("/Doc$1/live.jpg", body);
    // rfind at position 0 checks that the answer starts with the status line.
    EXPECT_EQ(head.rfind("HTTP/1.0 200", 0), 0u) << head;
    EXPECT_NE(head.find("Content-type: image/jpeg"), std::string::npos) << head;
    // The body is a JPEG at the frame's own size, not a scaled one.
    EXPECT_EQ(Identify(body), "JPEG 64x48");

    ShowFrame(32, 24);
    // The lower-case "doc$1" reaches the same camera, and the second frame replaces the first.
    Curl("/doc$1/live.jpg", body);
    EXPECT_EQ(Identify(body), "JPEG 32x24");
    // There is only one camera, so camera 2 is not found.
    EXPECT_NE(Curl("/Doc$2/live.jpg", body).find("HTTP/1.0 404"), std::string::npos);
}

TEST_F(HttpCameraWindow, SwitcherStartsThroughTheVideoPaneThenStops) {
    const auto body = web.dir / "answer.htm";
    // The first switch finds the camera stopped: it starts it through the frame's command and
    // redirects to the index.
    std::string head = Curl("/doc$1/switcher", body);
    EXPECT_EQ(head.rfind("HTTP/1.0 302", 0), 0u) << head;
    EXPECT_NE(head.find("Location: /index.htm"), std::string::npos) << head;
    EXPECT_EQ(m_starts, 1);
    EXPECT_TRUE(m_doc.m_actionHandler.IsRunning());

    // The second switch stops the camera without going through the start command, so m_starts
    // stays at 1.
    Curl("/doc$1/switcher", body);
    EXPECT_FALSE(m_doc.m_actionHandler.IsRunning());
    EXPECT_EQ(m_starts, 1);
}

// A script that sends the password with each request, keeping no cookie, switches the camera
// as a logged-in browser does, whichever order the arguments come in.
TEST_F(HttpCameraWindow, SwitcherWithThePasswordInTheQuery) {
    // The unique_ptr assignment destroys the fixture's passwordless server and puts one that needs
    // "pw" in its place; Curl then uses the new server's port.
    CHttpServerSettings settings;
    settings.root = web.root().string();
    settings.port = 0;
    settings.passwordHash = HashHttpPassword("pw");
    m_server = std::make_unique<CHttpServer>(settings, &m_cameras);
    ASSERT_TRUE(m_server->Start());
    const auto body = web.dir / "answer.htm";
    for (const char* url :
         {"/index.htm?doc$1=switcher&Password=pw", "/index.htm?Password=pw&doc$1=switcher"}) {
        const bool wasRunning = m_doc.m_actionHandler.IsRunning();
        std::string head = Curl(url, body);
        EXPECT_EQ(head.rfind("HTTP/1.0 302", 0), 0u) << url << "\n" << head;
        // The redirect carries the password on in the query, so a script with no cookie lands on
        // the page still logged in; the "\r\n" checks that nothing else follows it in the Location
        // value.
        EXPECT_NE(head.find("Location: /index.htm?Password=pw\r\n"), std::string::npos) << head;
        // Each request flips the running state: the first starts the camera, the second stops it.
        EXPECT_NE(m_doc.m_actionHandler.IsRunning(), wasRunning) << url;
    }
    EXPECT_EQ(m_starts, 1) << "started through the video pane";
}

TEST_F(HttpCameraWindow, TemplatesAndTheIndexAreBuiltForTheOpenCameras) {
    // A template in the "doc$" folder is served for each camera under "doc$N". In the expected
    // answers, &CameraName& becomes the title without ".qlm", so "Garage.qlm" shows as "Garage".
    qm::test::WriteFile(web.root() / "doc$" / "status.htm", "<p>&CameraName&</p>");
    // The part between DocListStart and DocListEnd is repeated for each open camera, with
    // &DocumentNbr& and &CameraName& filled in, and the markers do not appear in the answer.
    qm::test::WriteFile(web.root() / "index.htm",
                        "<!DocListStart><a href=\"/doc$&DocumentNbr&/status.htm\">&CameraName&</a>"
                        "<!DocListEnd>");
    const auto body = web.dir / "page.htm";
    std::string head = Curl("/doc$1/status.htm", body);
    EXPECT_NE(head.find("Content-type: text/html"), std::string::npos) << head;
    EXPECT_EQ(qm::test::ReadFile(body), "<p>Garage</p>");
    Curl("/index.htm", body);
    EXPECT_EQ(qm::test::ReadFile(body), "<a href=\"/doc$1/status.htm\">Garage</a>");
}

} // namespace
