/*
 * Tests CDocumentHttpCamera, the HTTP camera view of one CQuillmereDoc, and
 * CDocumentCameraDirectory, which numbers the open documents. The fixture gives its document a
 * title and an image folder inside a temporary directory. Tests then attach fake capture windows,
 * whose frames drive the live JPEG and whose errors the no-picture reason reports. CountingCapture
 * counts image entries so that encoding once per frame can be seen, and Identify checks a JPEG's
 * format and size with the identify tool.
 */
#include "engine/action_handler_fake_capture.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "netservices/http_document_camera.h"
#include "netservices/http_test_site.h"
#include "platform/child_process.h"

#include <gtest/gtest.h>

namespace {

using qm::test::FakeCapture;

class CountingCapture : public FakeCapture {
public:
    using FakeCapture::FakeCapture;
    CImageEntry* NewImageEntry(int eventType, int counter) override {
        ++m_newEntries;
        m_lastEventType = eventType;
        return FakeCapture::NewImageEntry(eventType, counter);
    }
    int m_newEntries = 0;
    int m_lastEventType = -1;
};

class HttpDocumentCamera : public testing::Test {
protected:
    // The image folder is stored with a trailing slash, which GetImageFolder is expected to drop.
    // The folder is created before it is scanned.
    HttpDocumentCamera() {
        m_doc.SetDefaults();
        m_doc.SetTitle("Garage.qlm");
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = (m_dir.Path() / "images").string() + "/";
        });
        std::filesystem::create_directories(m_dir.Path() / "images");
        m_doc.ScanImageFolder("", nullptr);
    }

    // Writes the JPEG to disk and asks the identify program for its format and size, for example
    // "JPEG 64x48", waiting at most 30 seconds.
    std::string Identify(const CHttpCamera::Jpeg& jpeg) {
        const auto path = m_dir / "live.jpg";
        qm::test::WriteFile(path, std::string(jpeg->begin(), jpeg->end()));
        return qm::RunChildProcess({"identify", "-format", "%m %wx%h", path.string()}, "",
                                   std::chrono::seconds(30))
            .output;
    }

    qm::test::TempDir m_dir;
    CQuillmereDoc m_doc;
};

TEST_F(HttpDocumentCamera, ServesOnlyPicturesStaticCopiesAndThePage) {
    CDocumentHttpCamera camera(m_doc);
    EXPECT_EQ(camera.GetImageFolder(), (m_dir.Path() / "images").string());
    // Servable names are the picture and copy patterns plus the camera's page. The prefixes and
    // picture extensions are case-sensitive, while the page name matches in any case but only with
    // .htm.
    for (const char* name :
         {"qv_24-12-14_02-03-06_4821.jpg", "av_24-12-14_02-03-06.avi", "ts_24-12-14_02-03-06.1.png",
          "qlm_md.jpg", "qlm_ts.bmp", "Destination.htm", "destination.HTM"}) {
        EXPECT_TRUE(camera.IsServableName(name)) << name;
    }
    for (const char* name :
         {"Toto.txt", "qm_list.txt", "Garage.qlm", "Default.qm", "QV_24-12-14_02-03-06.jpg",
          "qv_24-12-14_02-03-06.JPG", "qlm_md.txt", "Destination.html"}) {
        EXPECT_FALSE(camera.IsServableName(name)) << name;
    }
}

TEST_F(HttpDocumentCamera, LivePictureIsATemporaryPictureEncodedOncePerFrame) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_addTitle = FALSE; });
    CDocumentHttpCamera camera(m_doc);
    // Without a capture window there is no live picture.
    EXPECT_EQ(camera.GetLiveJpeg(), nullptr) << "no capture window";
    CountingCapture capture(m_doc);
    CHttpCamera::Jpeg first = camera.GetLiveJpeg();
    ASSERT_NE(first, nullptr);
    // Asking again for the same frame returns the same buffer and makes no second image entry; the
    // one entry made is temporary.
    EXPECT_EQ(camera.GetLiveJpeg(), first);
    EXPECT_EQ(capture.m_newEntries, 1);
    EXPECT_EQ(capture.m_lastEventType, EVT_TEMPORARY);
    EXPECT_EQ(Identify(first), "JPEG 64x48");

    // A new 32x24 frame is encoded afresh, making a second entry.
    capture.SetFrame(32, 24, 0x80);
    CHttpCamera::Jpeg second = camera.GetLiveJpeg();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(capture.m_newEntries, 2);
    EXPECT_EQ(Identify(second), "JPEG 32x24");

    // With the frame dropped there is nothing to encode.
    capture.DropFrame();
    EXPECT_EQ(camera.GetLiveJpeg(), nullptr);
}

TEST_F(HttpDocumentCamera, CameraWithNowhereToStoreAPictureHasNoLivePicture) {
    // SetDefaults alone gives the document no image folder, so no live picture is made even with a
    // capture window.
    CQuillmereDoc homeless;
    homeless.SetDefaults();
    FakeCapture capture(homeless);
    CDocumentHttpCamera camera(homeless);
    EXPECT_EQ(camera.GetLiveJpeg(), nullptr);
}

// A capture window whose source gives no frames, and says why as the window shows it; or whose
// device went away, its last frame kept.
class FailingCapture : public FakeCapture {
public:
    using FakeCapture::FakeCapture;
    std::string GetSourceError() const override { return m_error; }
    bool IsAwaitingDevice() const override { return m_away; }
    std::string m_error;
    bool m_away = false;
};

TEST_F(HttpDocumentCamera, ADeviceAwayHasNoLivePictureButSaysWhy) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_addTitle = FALSE; });
    FailingCapture capture(m_doc);
    CDocumentHttpCamera camera(m_doc);
    ASSERT_NE(camera.GetLiveJpeg(), nullptr);
    // A device that went away keeps its last frame, yet no live picture is given. The reason joins
    // the error's lines with a space, and the picture returns once the device is back.
    capture.m_away = true;
    capture.m_error = "The camera was unplugged.\nTrying again in 5 s.";
    EXPECT_EQ(camera.GetLiveJpeg(), nullptr) << "the last frame is not the current picture";
    EXPECT_EQ(camera.GetNoPictureReason(), "The camera was unplugged. Trying again in 5 s.");
    capture.m_away = false;
    EXPECT_NE(camera.GetLiveJpeg(), nullptr);
}

TEST_F(HttpDocumentCamera, CameraWithoutAPictureSaysWhy) {
    // Without a capture window, or with one that has neither a frame nor an error, a fixed reason
    // is given. Once the source reports an error, that text is the reason as it stands.
    CDocumentHttpCamera unwatched(m_doc);
    EXPECT_EQ(unwatched.GetNoPictureReason(), "The camera has not delivered a picture yet.");
    FailingCapture capture(m_doc);
    capture.DropFrame();
    CDocumentHttpCamera camera(m_doc);
    EXPECT_EQ(camera.GetNoPictureReason(), "The camera has not delivered a picture yet.");
    capture.m_error = "Could not open the selected Capture Driver: Test Pattern";
    EXPECT_EQ(camera.GetNoPictureReason(), capture.m_error);
}

TEST_F(HttpDocumentCamera, SwitchStartsThroughTheVideoPaneAndStopsTheAlarmEngine) {
    FakeCapture capture(m_doc);
    CDocumentHttpCamera camera(m_doc);
    // The first toggle, with the alarm engine stopped, sends ID_START_SUPERVISION to the window's
    // parent. The second, with the engine running, stops it directly and sends nothing more.
    camera.ToggleMonitoring();
    EXPECT_EQ(capture.m_parentCommands, std::vector<UINT>{ID_START_SUPERVISION});
    m_doc.m_actionHandler.SetRunning(TRUE);
    camera.ToggleMonitoring();
    EXPECT_FALSE(m_doc.m_actionHandler.IsRunning());
    EXPECT_EQ(capture.m_parentCommands.size(), 1u);
}

TEST_F(HttpDocumentCamera, PagesAreBuiltForTheCameraWithTheirPictureTables) {
    CDocumentHttpCamera camera(m_doc);
    // &CameraName& becomes the title without its .qlm, and the picture table comes out empty
    // because the image folder holds no pictures. A missing template makes BuildPage return false.
    qm::test::WriteFile(m_dir / "page.tpl",
                        "<h1>&CameraName&</h1><!TableEntryStart Max=3><img><!TableEntryEnd>end");
    const auto output = m_dir / "page.htm";
    ASSERT_TRUE(camera.BuildPage((m_dir / "page.tpl").string(), output.string()));
    EXPECT_EQ(qm::test::ReadFile(output), "<h1>Garage</h1>end");
    EXPECT_FALSE(camera.BuildPage((m_dir / "missing.tpl").string(), output.string()));
}

TEST_F(HttpDocumentCamera, DirectoryCountsOpenCamerasInOpeningOrder) {
    CDocumentCameraDirectory cameras;
    auto second = std::make_unique<CQuillmereDoc>();
    second->SetTitle("Door.qlm");
    // Camera numbers count from 1 in the order the documents were opened. 0 and numbers past the
    // last give null, and a number keeps the same camera object across calls.
    CHttpCamera* first = cameras.GetCamera(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&static_cast<CDocumentHttpCamera*>(first)->GetDocument(), &m_doc);
    EXPECT_EQ(cameras.GetCamera(1), first) << "kept for its live picture";
    ASSERT_NE(cameras.GetCamera(2), nullptr);
    EXPECT_EQ(&static_cast<CDocumentHttpCamera*>(cameras.GetCamera(2))->GetDocument(),
              second.get());
    EXPECT_EQ(cameras.GetCamera(0), nullptr);
    EXPECT_EQ(cameras.GetCamera(3), nullptr);

    // Inside the document list, each document's number and name are filled in; &CameraName&
    // outside the list is left as written.
    qm::test::WriteFile(m_dir / "index.tpl",
                        "&CameraName&<!DocListStart>[&DocumentNbr& &CameraName&]<!DocListEnd>");
    const auto output = m_dir / "index.htm";
    ASSERT_TRUE(cameras.BuildIndexPage((m_dir / "index.tpl").string(), output.string()));
    EXPECT_EQ(qm::test::ReadFile(output), "&CameraName&[1 Garage][2 Door]");

    // Closing the second document removes number 2 and leaves camera 1 the same object.
    second.reset();
    EXPECT_EQ(cameras.GetCamera(2), nullptr);
    EXPECT_EQ(cameras.GetCamera(1), first);
}

} // namespace
