#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "netservices/dial_up_manager.h"
#include "netservices/network_transports.h"
#include "platform/dispatch_queue.h"
#include "platform/registry_profile.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"
#include "support/peer_process.h"
#include "support/scoped_engine_services.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <wx/docview.h>

namespace {

namespace fs = std::filesystem;

constexpr int kTestSourceType = 7;

class IdleSource : public CImageSource {
public:
    using CImageSource::CImageSource;
    int GetType() override { return kTestSourceType; }
    int GetMaxInterval() override { return 500; }
    BOOL Open() override { return TRUE; }
    void Close() override {}
    BOOL Resume() override { return TRUE; }
    CImage* RequestFrame(CImageSourceClient*) override { return nullptr; }
};

class TestCaptureWnd : public CCaptureWnd {
public:
    using CCaptureWnd::CCaptureWnd;

protected:
    CImageSource* MakeSource(int type) override {
        return type == kTestSourceType ? new IdleSource(this) : CCaptureWnd::MakeSource(type);
    }
};

class QuietTray : public CTrayMenuHost {
public:
    BOOL Add(int, const std::string&) override { return TRUE; }
    BOOL Modify(int) override { return TRUE; }
    BOOL Remove() override { return TRUE; }
    void PopupMenu(wxMenu&) override {}
};

// What the camera settings sheet does to the window, as a stand-in: it binds the capture window
// to its own copy and opens the copy's source there; OK commits the copy; either way it binds
// the window back to the document's record before it goes.
struct SheetOutcome {
    std::string device;
    bool applied = false;
    std::string folder; // a new image folder, applied with the rest
    // Runs while the sheet is open, when the camera's work is stopped.
    std::function<void(CQuillmereDoc&)> whileOpen;
};

class ChildFrame : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        m_services.emplace(qm::EngineServices{});
        CChildFrame::SetCaptureWndFactory(
            [](wxWindow* parent) { return new TestCaptureWnd(parent); });
        new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                          CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
        m_main = new CMainFrame(&m_manager, std::make_unique<QuietTray>());
        InstallSettingsWindows({.programSettings = {},
                                .cameraSettings =
                                    [this](CQuillmereDoc& doc, wxWindow*) {
                                        ++m_sheets;
                                        CCaptureWnd* capture = m_child->GetCaptureWnd();
                                        CCaptureSettings copy;
                                        doc.CopyCaptureSettings(doc.m_captureSettings, copy);
                                        copy.m_pDoc = &doc;
                                        capture->SetConfig(&copy);
                                        capture->SetSource(m_outcome.device, kTestSourceType);
                                        if (m_outcome.whileOpen) {
                                            m_outcome.whileOpen(doc);
                                        }
                                        if (m_outcome.applied) {
                                            if (!m_outcome.folder.empty()) {
                                                copy.m_imageDir = m_outcome.folder;
                                            }
                                            doc.CopyCaptureSettings(copy, doc.m_captureSettings);
                                        }
                                        capture->SetConfig(&doc.m_captureSettings);
                                    },
                                .moduleSettings = {},
                                .checkForUpdate = {}});
    }
    void TearDown() override {
        m_manager.CloseDocuments(false);
        delete m_main;
        InstallSettingsWindows({});
        CChildFrame::SetCaptureWndFactory({});
        m_services.reset();
    }

    // A camera on the test device "A" whose images lie in folder.
    void OpenCamera(const std::string& folder, int type, BOOL disconnectIfStopped) {
        const std::string path = (m_dir / "Door.qlm").string();
        std::ofstream(path) << "[Save Image]\nDirectory = " << folder << "\n";
        wxDocument* document = m_manager.CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
        ASSERT_TRUE(document);
        m_document = static_cast<CQuillmereDocument*>(document);
        m_child = static_cast<CQuillmereView*>(document->GetFirstView())->GetChildFrame();
        ASSERT_TRUE(m_child);
        CQuillmereDoc& camera = Camera();
        while (camera.OnIdle()) {
        }
        {
            auto lock = camera.LockSettings();
            camera.m_captureSettings.m_disconnectIfStopped = disconnectIfStopped;
        }
        m_child->GetCaptureWnd()->SetSource("A", kTestSourceType);
        if (type == 0) {
            m_child->GetCaptureWnd()->ReleaseSource();
            auto lock = camera.LockSettings();
            camera.m_captureSettings.m_sourceType = 0;
        }
    }
    CQuillmereDoc& Camera() { return m_document->GetCamera(); }
    void RunSettings(SheetOutcome outcome) {
        m_outcome = std::move(outcome);
        m_child->OnCommandMessage(ID_CAMERA_SETTINGS, 0);
    }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_dir;
    std::optional<qm::test::ScopedEngineServices> m_services;
    wxDocManager m_manager;
    CMainFrame* m_main = nullptr;
    CQuillmereDocument* m_document = nullptr;
    CChildFrame* m_child = nullptr;
    SheetOutcome m_outcome;
    int m_sheets = 0;
};

// {running} x {applied, cancelled after trying another source} x {the camera's own source,
// type 0, "Disconnect If Stopped"}.
TEST_F(ChildFrame, SettingsRoundTripRestoresTheSourceAndTheRunningState) {
    struct Case {
        bool running;
        bool applied;
        int type;
        BOOL disconnect;
        const char* openDevice; // afterwards; "" when the window has no source
    };
    const Case cases[] = {
        {false, true, kTestSourceType, FALSE, "B"},
        {false, false, kTestSourceType, FALSE, "A"},
        {false, true, 0, FALSE, "B"},
        {false, false, 0, FALSE, ""},
        {false, true, kTestSourceType, TRUE, "B"},
        {false, false, kTestSourceType, TRUE, ""},
        {true, true, kTestSourceType, FALSE, "B"},
        {true, false, kTestSourceType, FALSE, "A"},
        {true, false, 0, FALSE, ""},
        // Starting again connects a camera that disconnects while stopped.
        {true, false, kTestSourceType, TRUE, "A"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.running ? "running " : "stopped ") +
                                 (c.applied ? "applied " : "cancelled ") + std::to_string(c.type) +
                                 (c.disconnect ? " disconnect" : "");
        OpenCamera((m_dir / "Images").string(), c.type, c.disconnect);
        // A camera without a source does not start.
        bool running = false;
        if (c.running) {
            Camera().m_actionHandler.Start();
            running = Camera().m_actionHandler.IsRunning() != FALSE;
        }
        RunSettings({.device = "B", .applied = c.applied, .folder = {}, .whileOpen = {}});
        CCaptureWnd* capture = m_child->GetCaptureWnd();
        EXPECT_EQ(capture->GetConfig(), &Camera().m_captureSettings) << name;
        EXPECT_EQ(capture->GetOpenDeviceName(), c.openDevice) << name;
        EXPECT_EQ(capture->IsSourceOpen() != FALSE, *c.openDevice != 0) << name;
        EXPECT_EQ(Camera().m_actionHandler.IsRunning() != FALSE, running) << name;
        EXPECT_TRUE(m_child->GetListView()->IsWorkerRunning()) << name;
        Camera().m_actionHandler.Stop();
        m_manager.CloseDocuments(false);
    }
    EXPECT_EQ(m_sheets, 10);
}

// The records of the old folder close against it: its picture still in memory is saved there
// with its pending work in "Toto.txt"; the new folder is read instead. A folder whose name
// differs only in case is another folder.
TEST_F(ChildFrame, AnotherImageFolderClosesTheOldOnesRecordsThereAndReadsTheNew) {
    const fs::path oldFolder = m_dir / "Images";
    const fs::path newFolder = m_dir / "images";
    fs::create_directories(oldFolder);
    fs::create_directories(newFolder);
    std::ofstream(oldFolder / "ts_24-12-14_02-03-00.jpg") << "x";
    std::ofstream(newFolder / "ts_24-12-14_02-03-06.jpg") << "x";
    OpenCamera(oldFolder.string() + "/", kTestSourceType, FALSE);
    CQuillmereDoc& camera = Camera();
    ASSERT_EQ(camera.GetImages().size(), 1u);
    const CImageEntry* first = camera.GetImages()[0].get();

    RunSettings(
        {.device = "A", .applied = true, .folder = oldFolder.string() + "/", .whileOpen = {}});
    ASSERT_EQ(camera.GetImages().size(), 1u);
    EXPECT_EQ(camera.GetImages()[0].get(), first) << "the same folder is not read again";

    auto addPictureInMemory = [](CQuillmereDoc& doc) {
        auto entry = std::make_unique<CImageEntry>();
        ASSERT_TRUE(entry->InitNew(&doc, nullptr, 1734141786, EVT_TIMER, 0));
        auto picture = std::make_unique<CImage>();
        picture->Create(32, 24, 24, -1);
        entry->SetImage(std::move(picture));
        entry->m_flags.store(IEF_SAVEPENDING | IEF_OVERLAYPENDING);
        doc.AppendImage(std::move(entry));
    };
    RunSettings({.device = "A",
                 .applied = true,
                 .folder = newFolder.string() + "/",
                 .whileOpen = addPictureInMemory});
    while (camera.OnIdle()) {
    }
    EXPECT_TRUE(fs::exists(oldFolder / "Toto.txt"));
    int pictures = 0;
    // The new picture lies in the sub-folder of its day.
    for (const auto& file : fs::recursive_directory_iterator(oldFolder)) {
        pictures += file.path().filename().string().rfind("ts_", 0) == 0;
    }
    EXPECT_EQ(pictures, 2);
    ASSERT_EQ(camera.GetImages().size(), 1u);
    EXPECT_EQ(camera.GetImages()[0]->GetFullPath(),
              (newFolder / "ts_24-12-14_02-03-06.jpg").string());
    EXPECT_EQ(m_child->GetPlaybackPane()->GetCurrentRecord(), camera.GetImages()[0].get());
}

TEST_F(ChildFrame, PlaybackCommandsReachThePaneAndFollowItsPlayLatch) {
    OpenCamera((m_dir / "Images").string(), kTestSourceType, FALSE);
    wxUpdateUIEvent stop(ID_PLAYBACK_STOP);
    wxUpdateUIEvent play(ID_PLAYBACK_PLAY);
    m_child->ProcessWindowEvent(stop);
    m_child->ProcessWindowEvent(play);
    EXPECT_FALSE(stop.GetEnabled());
    EXPECT_TRUE(play.GetEnabled());
    m_child->OnCommandMessage(ID_PLAYBACK_FIRST, 0);
    EXPECT_EQ(m_child->GetPlaybackPane()->GetSlideShow().GetLatched(), ID_PLAYBACK_FIRST);
}

TEST_F(ChildFrame, ModuleSettingsCommandOpensTheInstalledWindowForTheCamera) {
    OpenCamera((m_dir / "Images").string(), kTestSourceType, FALSE);
    CQuillmereDoc* opened = nullptr;
    wxWindow* parent = nullptr;
    InstallSettingsWindows({.programSettings = {},
                            .cameraSettings = {},
                            .moduleSettings =
                                [&](CQuillmereDoc& doc, wxWindow* owner) {
                                    opened = &doc;
                                    parent = owner;
                                },
                            .checkForUpdate = {}});
    m_child->OnCommandMessage(ID_MODULE_SETTINGS, 0);
    EXPECT_EQ(opened, &Camera());
    EXPECT_EQ(parent, m_main);
}

// Closing the camera while an upload runs asks it to stop and waits for it: the picture
// reaches the server only in part, and no upload starts after the window has gone.
TEST_F(ChildFrame, ClosingMidUploadStopsItAndStartsNoOther) {
    qm::test::TempDir server;
    fs::create_directories(server.Path() / "up");
    qm::test::PeerProcess peer({"/usr/bin/python3",
                                (qm::test::SourceDir() / "tests/netservices/ftp_peer.py").string(),
                                server.Path().string(), "40000"});
    ASSERT_GT(peer.Port(), 0);
    CDialUpManager dialUp;
    qm::EngineServices services;
    services.transports = MakeNetworkTransports(dialUp);
    m_services.reset();
    m_services.emplace(services);
    std::ofstream(m_dir / "page.tpl") << "<!TableEntryStart Type=us Max=3>&ImageName&\n"
                                         "<!TableEntryEnd>";
    OpenCamera((m_dir / "Images").string() + "/", kTestSourceType, FALSE);
    CQuillmereDoc& camera = Camera();
    {
        auto lock = camera.LockSettings();
        camera.m_uploadSettings.m_uploadOn = TRUE;
        camera.m_uploadSettings.m_server = "ftp://127.0.0.1:" + std::to_string(peer.Port());
        camera.m_uploadSettings.m_userName = "user";
        camera.m_uploadSettings.m_password = "secret";
        camera.m_uploadSettings.m_serverFolder = "up/";
        camera.m_htmlSettings.m_templateFile = (m_dir / "page.tpl").string();
        camera.m_htmlSettings.m_pageName = "cam.htm";
        camera.m_eventSettings.m_imageType = FMT_BMP;
    }
    // About 1.4 MB of noise, which the throttled server takes in over half a minute.
    auto entry = std::make_unique<CImageEntry>();
    ASSERT_TRUE(entry->InitNew(&camera, nullptr, 1734141786, EVT_SNAPSHOT, 0));
    auto picture = std::make_unique<CImage>();
    picture->Create(800, 600, 24, -1);
    std::mt19937 noise(7);
    std::generate(picture->GetBits(), picture->GetBits() + picture->GetImageSize(),
                  [&] { return static_cast<BYTE>(noise()); });
    entry->SetImage(std::move(picture));
    camera.m_actionHandler.ProcessImage(entry.release());

    auto uploaded = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& file : fs::recursive_directory_iterator(server.Path())) {
            if (file.is_regular_file()) {
                bytes += file.file_size();
            }
        }
        return bytes;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (uploaded() < 100000 && std::chrono::steady_clock::now() < deadline) {
        m_queue.RunNext(std::chrono::milliseconds(20));
    }
    ASSERT_GE(uploaded(), 100000u) << "the upload is under way";
    ASSERT_TRUE(camera.m_actionHandler.IsUploadRunning());

    m_manager.CloseDocuments(false);
    m_queue.RunPending();
    const std::uintmax_t atClose = uploaded();
    EXPECT_LT(atClose, 1400000u) << "the upload was stopped, not waited for";
    for (int i = 0; i < 25; ++i) {
        m_queue.RunNext(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(uploaded(), atClose);
    // The transports name the dial-up line of this test.
    m_services.reset();
}

} // namespace
