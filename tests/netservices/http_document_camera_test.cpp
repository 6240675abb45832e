#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "netservices/http_document_camera.h"
#include "netservices/http_test_site.h"
#include "platform/child_process.h"

#include <gtest/gtest.h>

namespace {

class HttpDocumentCamera : public testing::Test {
protected:
    HttpDocumentCamera() {
        m_doc.SetDefaults();
        m_doc.SetTitle("Garage.qlm");
        m_doc.m_captureSettings.m_imageDir = (m_dir.Path() / "images").string() + "/";
        m_hooks.currentFrameNumber = [this] { return m_frame; };
        m_hooks.stampedFrame = [this] {
            ++m_encodedFrames;
            auto image = std::make_unique<CImage>();
            image->Create(64, 48, 24, -1);
            return image;
        };
        m_hooks.startMonitoring = [this] { ++m_starts; };
        m_hooks.stopMonitoring = [this] { ++m_stops; };
    }

    qm::test::TempDir m_dir;
    CQuillmereDoc m_doc;
    CCameraWindowHooks m_hooks;
    std::uint64_t m_frame = 0;
    int m_encodedFrames = 0;
    int m_starts = 0;
    int m_stops = 0;
};

TEST_F(HttpDocumentCamera, ServesOnlyPicturesStaticCopiesAndThePage) {
    CDocumentHttpCamera camera(m_doc, m_hooks);
    EXPECT_EQ(camera.GetImageFolder(), (m_dir.Path() / "images").string());
    for (const char* name :
         {"qv_24-12-14_02-03-06_4821.jpg", "av_24-12-14_02-03-06.avi", "ts_24-12-14_02-03-06.1.png",
          "qlm_md.jpg", "qlm_ts.bmp", "Destination.htm"}) {
        EXPECT_TRUE(camera.IsServableName(name)) << name;
    }
    for (const char* name :
         {"Toto.txt", "qm_list.txt", "Garage.qlm", "Default.qm", "QV_24-12-14_02-03-06.jpg",
          "qv_24-12-14_02-03-06.JPG", "qlm_md.txt", "destination.htm"}) {
        EXPECT_FALSE(camera.IsServableName(name)) << name;
    }
}

TEST_F(HttpDocumentCamera, LivePictureIsEncodedOncePerFrame) {
    m_doc.m_eventSettings.m_addTitle = FALSE;
    CDocumentHttpCamera camera(m_doc, m_hooks);
    EXPECT_EQ(camera.GetLiveJpeg(), nullptr) << "no frame yet";
    m_frame = 1;
    CHttpCamera::Jpeg first = camera.GetLiveJpeg();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(camera.GetLiveJpeg(), first);
    EXPECT_EQ(m_encodedFrames, 1);
    m_frame = 2;
    EXPECT_NE(camera.GetLiveJpeg(), first);
    EXPECT_EQ(m_encodedFrames, 2);

    const auto path = m_dir / "live.jpg";
    qm::test::WriteFile(path, std::string(first->begin(), first->end()));
    qm::ChildOutcome identify = qm::RunChildProcess(
        {"identify", "-format", "%m %wx%h", path.string()}, "", std::chrono::seconds(30));
    EXPECT_EQ(identify.output, "JPEG 64x48");
}

TEST_F(HttpDocumentCamera, SwitchStartsAStoppedCamera) {
    CDocumentHttpCamera camera(m_doc, m_hooks);
    camera.ToggleMonitoring();
    EXPECT_EQ(m_starts, 1);
    EXPECT_EQ(m_stops, 0);
}

TEST_F(HttpDocumentCamera, PagesAreFilledForTheCamera) {
    CDocumentHttpCamera camera(m_doc, m_hooks);
    qm::test::WriteFile(m_dir / "page.tpl", "<h1>&CameraName&</h1>");
    const auto output = m_dir / "page.htm";
    ASSERT_TRUE(camera.BuildPage((m_dir / "page.tpl").string(), output.string()));
    EXPECT_EQ(qm::test::ReadFile(output), "<h1>Garage</h1>");
    EXPECT_FALSE(camera.BuildPage((m_dir / "missing.tpl").string(), output.string()));
}

} // namespace
