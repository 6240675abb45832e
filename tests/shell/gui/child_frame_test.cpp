#include "engine/action_transports.h"
#include "engine/gui/capture_wnd.h"
#include "engine/image_store.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "netservices/dial_up_manager.h"
#include "netservices/network_transports.h"
#include "platform/child_process.h"
#include "platform/dispatch_queue.h"
#include "platform/registry_profile.h"
#include "platform/tick_clock.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/close_wait_dlg.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"
#include "support/file_text.h"
#include "support/held_port.h"
#include "support/mail_judge.h"
#include "support/peer_process.h"
#include "support/queue_events.h"
#include "support/quiet_tray.h"
#include "support/scoped_engine_services.h"
#include "support/temp_dir.h"
#include "support/test_capture_wnd.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

namespace {

namespace fs = std::filesystem;

using qm::test::kTestSourceType;
using qm::test::QuietTray;
using qm::test::TestCaptureWnd;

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

// A mail server that takes the mail and then holds it, as one that stopped answering would,
// until its time-out ends the wait and the send fails. It notes whether every attached picture
// was on disk when the mail went.
class HeldMailServer {
public:
    explicit HeldMailServer(std::chrono::milliseconds timeout)
        : m_state(std::make_shared<State>()) {
        m_state->timeout = timeout;
    }

    std::function<std::unique_ptr<CSmtpSession>(const std::string&, int)> Opener() const {
        return
            [state = m_state](const std::string&, int) { return std::make_unique<Session>(state); };
    }
    // Pumps the queue until a mail is held, for at most twenty seconds.
    bool PumpUntilHolding(qm::DispatchQueue& queue) const {
        return qm::test::RunQueueUntil(
            queue, [this] { return Mails() > 0; }, std::chrono::seconds(20));
    }
    int Mails() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->mails;
    }
    int TimedOut() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->timedOut;
    }
    int Attachments() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->attachments;
    }
    std::vector<std::string> MissingAttachments() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->missing;
    }

private:
    struct State {
        std::mutex mutex;
        std::chrono::milliseconds timeout{};
        int mails = 0;
        int timedOut = 0;
        int attachments = 0;
        std::vector<std::string> missing;
    };
    class Session : public CSmtpSession {
    public:
        explicit Session(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        BOOL Connect(const std::string&, const std::string&) override { return TRUE; }
        BOOL SendMail(const CAlarmMail& mail) override {
            {
                std::lock_guard lock(m_state->mutex);
                ++m_state->mails;
                m_state->attachments += static_cast<int>(mail.m_attachments.size());
                for (const std::string& path : mail.m_attachments) {
                    if (!fs::exists(path)) {
                        m_state->missing.push_back(path);
                    }
                }
            }
            std::this_thread::sleep_for(m_state->timeout);
            std::lock_guard lock(m_state->mutex);
            ++m_state->timedOut;
            return FALSE;
        }
        std::string GetLastErrorText() const override { return "timed out"; }
        void Disconnect() override {}

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_state;
};

// Every motion picture goes out by SMTP, one attached to each mail, with no pause between
// mails.
void MailEveryMotion(CQuillmereDoc& camera) {
    camera.Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_sendMail = TRUE;
        events.m_useSmtp = TRUE;
        events.m_mailServer = "127.0.0.1";
        events.m_mailRecipients = {"guard@example.com"};
        events.m_mailRateLimitOn = FALSE;
        events.m_picturesPerMail = 1;
    });
}

// A motion picture handed to the alarm engine as the capture window hands it over; its
// relative path without the extension, which the file keeps whatever format it ends in.
std::string TakeMotionPicture(CQuillmereDoc& camera, std::time_t time, int counter) {
    auto entry = std::make_unique<CImageEntry>();
    EXPECT_TRUE(entry->InitNew(&camera, nullptr, time, EVT_MOTION, counter));
    auto picture = std::make_unique<CImage>();
    picture->Create(40, 30, 24, -1);
    entry->SetImage(std::move(picture));
    const std::string stem = fs::path(entry->GetRelativePath()).replace_extension().string();
    camera.m_actionHandler.ProcessImage(entry.release());
    return stem;
}

// The picture files below folder by relative path without extension, with how many files
// each has; the lists of pending and uploaded work are no pictures.
std::map<std::string, int> PicturesOnDisk(const fs::path& folder) {
    std::map<std::string, int> pictures;
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
        if (file.is_regular_file() && file.path().extension() != ".txt") {
            ++pictures[fs::relative(file.path(), folder).replace_extension().string()];
        }
    }
    return pictures;
}

std::map<std::string, int> EachOnce(const std::vector<std::string>& stems) {
    std::map<std::string, int> pictures;
    for (const std::string& stem : stems) {
        pictures[stem] = 1;
    }
    return pictures;
}

// The records of the pending-work list; each must name a file of the folder.
std::vector<std::string> PendingWorkKeys(const fs::path& folder) {
    std::vector<std::string> keys;
    std::ifstream list(folder / "Toto.txt");
    for (std::string line; std::getline(list, line);) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            std::string key = line.substr(0, equals);
            key.erase(key.find_last_not_of(' ') + 1);
            keys.push_back(key);
        }
    }
    return keys;
}

// ImageMagick's name for the format of every picture file below folder.
std::set<std::string> FormatsOnDisk(const fs::path& folder) {
    std::vector<std::string> command = {"identify", "-format", "%m\n"};
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
        if (file.is_regular_file() && file.path().extension() != ".txt") {
            command.push_back(file.path().string());
        }
    }
    const auto identified = qm::RunChildProcess(command, "", std::chrono::seconds(30));
    EXPECT_TRUE(identified.ExitedWith(0)) << identified.errors;
    std::set<std::string> formats;
    std::istringstream lines(identified.output);
    for (std::string line; std::getline(lines, line);) {
        formats.insert(line);
    }
    return formats;
}

bool WorkPending(const CQuillmereDoc& camera) {
    for (const auto& record : camera.GetImages()) {
        if (record->m_flags.load() & (IEF_SAVEPENDING | IEF_OVERLAYPENDING)) {
            return true;
        }
    }
    return false;
}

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
                                    [this](CQuillmereDoc& doc, wxWindow*, int) {
                                        ++m_sheets;
                                        CCaptureWnd* capture = m_child->GetCaptureWnd();
                                        CCaptureSettings copy = doc.Records().Capture();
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
                                            doc.Records().Edit([&](CCameraRecordSet& records) {
                                                records.m_captureSettings = copy;
                                            });
                                        }
                                        capture->SetConfig(doc);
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
    void OpenCamera(const std::string& folder, int type, BOOL disconnectIfStopped,
                    const std::string& moreSettings = "") {
        const std::string path = (m_dir / "Door.qlm").string();
        std::ofstream(path) << "[Save Image]\nDirectory = " << folder << "\n" << moreSettings;
        wxDocument* document = m_manager.CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
        ASSERT_TRUE(document);
        m_document = static_cast<CQuillmereDocument*>(document);
        m_child = static_cast<CQuillmereView*>(document->GetFirstView())->GetChildFrame();
        ASSERT_TRUE(m_child);
        CQuillmereDoc& camera = Camera();
        while (camera.OnIdle()) {
        }
        camera.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_disconnectIfStopped = disconnectIfStopped;
        });
        m_child->GetCaptureWnd()->SetSource("A", kTestSourceType);
        if (type == 0) {
            m_child->GetCaptureWnd()->ReleaseSource();
            camera.Records().Edit(
                [&](CCameraRecordSet& records) { records.m_captureSettings.m_sourceType = 0; });
        }
    }
    CQuillmereDoc& Camera() { return m_document->GetCamera(); }
    // The camera uploads its page "cam.htm", made from "page.tpl" of the test's folder, into
    // "up/" of server: a folder, or the test's pyftpdlib.
    void UploadTo(const std::string& server) {
        Camera().Records().Edit([&](CCameraRecordSet& records) {
            records.m_uploadSettings.m_uploadOn = TRUE;
            records.m_uploadSettings.m_server = server;
            records.m_uploadSettings.m_userName = "user";
            records.m_uploadSettings.m_password = "secret";
            records.m_uploadSettings.m_serverFolder = "up/";
            records.m_htmlSettings.m_templateFile = (m_dir / "page.tpl").string();
            records.m_htmlSettings.m_pageName = "cam.htm";
        });
    }
    // Pumps until the camera has read its folder and its worker has done every pending save
    // and overlay, for at most twenty seconds.
    bool PumpUntilWorkDone(const fs::path& folder) {
        CQuillmereDoc& camera = Camera();
        qm::test::RunQueueUntil(
            m_queue,
            [&] {
                return !(camera.OnIdle() || WorkPending(camera) || fs::exists(folder / "Toto.txt"));
            },
            std::chrono::seconds(20));
        return !WorkPending(camera) && !fs::exists(folder / "Toto.txt");
    }
    // Mail goes through the held server from now on.
    void HoldMailIn(const HeldMailServer& server) {
        qm::EngineServices services;
        services.transports.openSmtp = server.Opener();
        m_services.reset();
        m_services.emplace(services);
    }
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
        EXPECT_TRUE(capture->IsBoundToCamera()) << name;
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
// reaches the server only in part, no upload starts after the window has gone, and the camera
// still has its picture when it is opened again.
TEST_F(ChildFrame, ClosingMidUploadStopsItStartsNoOtherAndKeepsThePicture) {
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
    UploadTo("ftp://127.0.0.1:" + std::to_string(peer.Port()));
    camera.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_imageType = FMT_BMP; });
    // About 1.4 MB of noise, which the throttled server takes in over half a minute.
    auto entry = std::make_unique<CImageEntry>();
    ASSERT_TRUE(entry->InitNew(&camera, nullptr, 1734141786, EVT_SNAPSHOT, 0));
    auto picture = std::make_unique<CImage>();
    picture->Create(800, 600, 24, -1);
    std::mt19937 noise(7);
    std::generate(picture->GetBits(), picture->GetBits() + picture->GetImageSize(),
                  [&] { return static_cast<BYTE>(noise()); });
    entry->SetImage(std::move(picture));
    const std::string stem = fs::path(entry->GetRelativePath()).replace_extension().string();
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
    qm::test::RunQueueUntil(
        m_queue, [&] { return uploaded() >= 100000; }, std::chrono::seconds(20));
    ASSERT_GE(uploaded(), 100000u) << "the upload is under way";
    ASSERT_TRUE(camera.m_actionHandler.IsUploadRunning());

    // The server goes on reading what was already on its way after the close, so a later
    // upload shows as a file of another name rather than as more bytes.
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& file : fs::recursive_directory_iterator(server.Path())) {
            found.insert(fs::relative(file.path(), server.Path()).string());
        }
        return found;
    };
    m_manager.CloseDocuments(false);
    m_queue.RunPending();
    EXPECT_LT(uploaded(), 1400000u) << "the upload was stopped, not waited for";
    const std::set<std::string> atClose = names();
    for (int i = 0; i < 25; ++i) {
        m_queue.RunNext(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(names(), atClose);

    // The picture that was going out is kept, once, and is listed again on reopening.
    const fs::path folder = m_dir / "Images";
    EXPECT_EQ(PicturesOnDisk(folder), EachOnce({stem}));
    OpenCamera(folder.string() + "/", kTestSourceType, FALSE);
    ASSERT_TRUE(PumpUntilWorkDone(folder));
    ASSERT_EQ(Camera().GetImages().size(), 1u);
    EXPECT_EQ(fs::path(Camera().GetImages()[0]->GetRelativePath()).replace_extension().string(),
              stem);
    EXPECT_FALSE(Camera().m_actionHandler.IsUploadRunning()) << "reopening starts no upload";
    m_manager.CloseDocuments(false);
    EXPECT_EQ(names(), atClose);
    // The transports name the dial-up line of this test.
    m_services.reset();
}

// How a camera publishes: its timer pictures' count limit below or above the four pictures of
// its page, its names shifting up as new pictures come or down as the user deletes newer ones,
// into a folder or to an FTP server.
struct PublishCase {
    int kept;
    bool namesShiftDown;
    bool ftp;
};

class PublishingCamera : public ChildFrame, public testing::WithParamInterface<PublishCase> {
protected:
    static constexpr int kPagePictures = 4;

    // The list file's lines after its time and target: picture file name and published name.
    std::vector<std::pair<std::string, std::string>> ListLines(const fs::path& folder) const {
        std::vector<std::pair<std::string, std::string>> lines;
        std::istringstream text(qm::test::ReadFile(folder / "qm_list.txt"));
        int number = 0;
        for (std::string line; std::getline(text, line);) {
            if (++number > 2) {
                line.erase(line.find_last_not_of('\r') + 1);
                const size_t equals = line.find('=');
                lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
            }
        }
        return lines;
    }
    static int TimerPicturesIn(const fs::path& folder) {
        int pictures = 0;
        for (const auto& file : fs::directory_iterator(folder)) {
            pictures += file.path().filename().string().starts_with("ts_");
        }
        return pictures;
    }
};

// The shipped page template at four pictures a page, a camera taking timer pictures through its
// window, its image worker and its upload: each new picture stays until a page showed it, the
// disk holds the larger of the limit and the page, and every published name holds the very
// picture its list line names, with no other picture left on the target.
TEST_P(PublishingCamera, EveryNewPictureReachesThePageUnderItsOwnName) {
    const PublishCase c = GetParam();
    qm::test::TempDir server;
    fs::create_directories(server.Path() / "up");
    std::optional<qm::test::PeerProcess> peer;
    if (c.ftp) {
        peer.emplace(std::vector<std::string>{
            "/usr/bin/python3", (qm::test::SourceDir() / "tests/netservices/ftp_peer.py").string(),
            server.Path().string()});
        ASSERT_GT(peer->Port(), 0);
    }
    CDialUpManager dialUp;
    qm::EngineServices services;
    services.transports = MakeNetworkTransports(dialUp);
    m_services.reset();
    m_services.emplace(services);
    std::string page = qm::test::ReadFile(qm::test::SourceDir() / "resources/Source.htm");
    page.replace(page.find("Max=20"), 6, "Max=" + std::to_string(kPagePictures));
    std::ofstream(m_dir / "page.tpl", std::ios::binary) << page;

    const fs::path folder = m_dir / "Images";
    OpenCamera(folder.string() + "/", kTestSourceType, FALSE);
    CQuillmereDoc& camera = Camera();
    camera.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_timerPictures = TRUE;
        records.m_eventSettings.m_timerPeriod = CEventSettings::kMinTimerPeriod;
        records.m_eventSettings.m_limitTimerPictures = TRUE;
        records.m_eventSettings.m_timerPicturesKept = c.kept;
        records.m_eventSettings.m_freeSpaceMinimum = 0;
        records.m_captureSettings.m_useSubFolder = FALSE;
        records.m_captureSettings.m_motionDetection = FALSE;
        records.m_captureSettings.m_motionCheckPeriod = 0;
        records.m_uploadSettings.m_rateLimitOn = FALSE;
        records.m_htmlSettings.m_staticNames = TRUE;
    });
    UploadTo(c.ftp ? "ftp://127.0.0.1:" + std::to_string(peer->Port())
                   : server.Path().string() + "/");
    camera.m_actionHandler.Start();
    ASSERT_TRUE(camera.m_actionHandler.IsRunning());

    // Each frame of a new colour, so no two pictures are alike.
    CImage frame;
    frame.Create(64, 48, 24, -1);
    BYTE colour = 0;
    TestCaptureWnd& window = *static_cast<TestCaptureWnd*>(m_child->GetCaptureWnd());
    auto newestId = [&] {
        std::uint64_t newest = 0;
        for (const auto& record : camera.GetImages()) {
            newest = std::max(newest, record->m_id);
        }
        return newest;
    };
    std::vector<std::string> phase;
    auto take = [&](int pictures) {
        for (int picture = 0; picture < pictures; ++picture) {
            const std::uint64_t before = newestId();
            std::fill(frame.GetBits(), frame.GetBits() + frame.GetImageSize(), ++colour);
            ASSERT_TRUE(qm::test::RunQueueUntil(
                m_queue,
                [&] {
                    if (newestId() != before) {
                        return true;
                    }
                    window.Source().Deliver(frame);
                    return false;
                },
                std::chrono::seconds(10)));
            phase.push_back(camera.GetImages().back()->BuildFileName(FMT_JPG));
        }
    };

    // The upload and the worker are done: nothing runs or waits, what the user deleted is gone,
    // and the count limit has nothing left to take.
    auto done = [&] {
        int timerPictures = 0;
        bool allShown = true;
        for (const auto& record : camera.GetImages()) {
            const std::uint16_t flags = record->m_flags.load();
            if (flags & IEF_DELETE) {
                return false;
            }
            if (record->m_eventType == EVT_TIMER) {
                ++timerPictures;
                allShown = allShown && (flags & (IEF_UPLOAD | IEF_UPLOADED));
            }
        }
        return !camera.m_actionHandler.IsUploadRunning() && !camera.m_actionHandler.IsUploadDue() &&
               !WorkPending(camera) && (timerPictures <= c.kept || allShown);
    };
    const int bound = std::max(c.kept, kPagePictures);
    auto settleAndCheck = [&](const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(qm::test::RunQueueUntil(m_queue, done, std::chrono::seconds(30)));
        const int onDisk = TimerPicturesIn(folder);
        EXPECT_LE(onDisk, bound);
        EXPECT_EQ(onDisk, camera.GetImageCountOfType(EVT_TIMER));
        const auto lines = ListLines(folder);
        const std::string published = qm::test::ReadFile(server.Path() / "up/cam.htm");
        std::set<std::string> onTarget{"cam.htm"};
        std::set<std::string> listed;
        for (const auto& [name, uploadName] : lines) {
            listed.insert(name);
            onTarget.insert(uploadName);
            EXPECT_NE(published.find("src=\"" + uploadName + "\""), std::string::npos) << name;
            EXPECT_TRUE(qm::test::ReadFile(server.Path() / "up" / uploadName) ==
                        qm::test::ReadFile(folder / name))
                << uploadName << " holds another picture than " << name;
        }
        for (const std::string& name : phase) {
            EXPECT_TRUE(listed.contains(name)) << name << " reached no page";
        }
        EXPECT_EQ(static_cast<int>(lines.size()), std::min(onDisk, kPagePictures));
        std::set<std::string> files;
        for (const auto& file : fs::directory_iterator(server.Path() / "up")) {
            files.insert(file.path().filename().string());
        }
        EXPECT_EQ(files, onTarget);
        phase.clear();
    };

    take(kPagePictures);
    settleAndCheck("first page");
    take(3);
    settleAndCheck("three new pictures");

    if (c.namesShiftDown) {
        // The user deletes the two newest pictures and the oldest the page shows: the others
        // move down two names, the next picture takes one name back, and the oldest name is
        // left to no picture.
        CQMListView& list = *m_child->GetListView();
        const std::vector<CImageEntry*>& rows = list.GetRows();
        std::vector<CImageEntry*> byAge(rows.begin(), rows.end());
        std::sort(byAge.begin(), byAge.end(), [](const CImageEntry* a, const CImageEntry* b) {
            return CompareImageTime(a, b) < 0;
        });
        const auto oldestShown = std::find_if(byAge.begin(), byAge.end(), [](const auto* record) {
            return (record->m_flags.load() & (IEF_UPLOAD | IEF_UPLOADED)) != 0;
        });
        ASSERT_NE(oldestShown, byAge.end());
        list.GetListCtrl()->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        for (const CImageEntry* record : {byAge.back(), byAge[byAge.size() - 2], *oldestShown}) {
            const auto row = std::find(rows.begin(), rows.end(), record) - rows.begin();
            list.GetListCtrl()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        wxCommandEvent remove(wxEVT_MENU, MenuIdOf(ID_EDIT_DELETE));
        remove.SetEventObject(m_child);
        m_child->ProcessWindowEvent(remove);
        take(1);
        settleAndCheck("three deleted, one new picture");
    } else {
        take(2);
        settleAndCheck("two new pictures");
    }
    camera.m_actionHandler.Stop();
    m_manager.CloseDocuments(false);
    m_services.reset();
}

INSTANTIATE_TEST_SUITE_P(Table, PublishingCamera,
                         testing::Values(PublishCase{2, false, false}, PublishCase{2, true, false},
                                         PublishCase{6, false, false}, PublishCase{6, true, false},
                                         PublishCase{2, false, true}, PublishCase{2, true, true},
                                         PublishCase{6, false, true}, PublishCase{6, true, true}),
                         [](const testing::TestParamInfo<PublishCase>& info) {
                             const PublishCase& c = info.param;
                             return std::string(c.kept < 4 ? "LimitBelowPage" : "LimitAbovePage") +
                                    (c.namesShiftDown ? "NamesDown" : "NamesUp") +
                                    (c.ftp ? "Ftp" : "Folder");
                         });

// A camera closed while a mail hangs on a server that stopped answering and while pictures
// wait for the worker loses none of them: the close waits out the mail, every picture is on
// disk once, the work left is in "Toto.txt", and reopening the camera finishes it, each
// picture still listed and stored once. Buffer type 1 keeps new pictures in memory, type 2
// writes them as bitmaps first.
TEST_F(ChildFrame, ClosingWithWorkPendingLosesNothingAndReopeningFinishesIt) {
    for (int bufferType : {1, 2}) {
        SCOPED_TRACE(bufferType);
        const fs::path folder = m_dir / ("Images" + std::to_string(bufferType));
        HeldMailServer server(std::chrono::milliseconds(1500));
        HoldMailIn(server);
        OpenCamera(folder.string() + "/", kTestSourceType, FALSE);
        MailEveryMotion(Camera());
        Camera().Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_bufferType = bufferType;
        });
        std::vector<std::string> taken;
        const std::time_t now = qm::CurrentTime();
        for (int i = 0; i < 3; ++i) {
            taken.push_back(TakeMotionPicture(Camera(), now - 20 + i, i + 1));
        }
        ASSERT_TRUE(server.PumpUntilHolding(m_queue));
        // These the worker has no time for before the window goes: held, as a worker woken at
        // once by each new picture would otherwise race the close for them.
        m_child->GetListView()->ControlWorkerThread(CQMListView::kStopWorker);
        for (int i = 3; i < 7; ++i) {
            taken.push_back(TakeMotionPicture(Camera(), now - 20 + i, i + 1));
        }
        m_manager.CloseDocuments(false);

        EXPECT_EQ(server.TimedOut(), server.Mails()) << "the close waited for the mail";
        EXPECT_EQ(server.Attachments(), server.Mails());
        EXPECT_TRUE(server.MissingAttachments().empty());
        EXPECT_EQ(PicturesOnDisk(folder), EachOnce(taken));
        if (bufferType == 2) {
            const std::vector<std::string> pending = PendingWorkKeys(folder);
            EXPECT_GE(pending.size(), 3u) << "the worker finishes at most one more picture";
            for (const std::string& key : pending) {
                EXPECT_TRUE(fs::exists(folder / key)) << key;
            }
        }

        OpenCamera(folder.string() + "/", kTestSourceType, FALSE);
        ASSERT_TRUE(PumpUntilWorkDone(folder));
        std::vector<std::string> listed;
        for (const auto& record : Camera().GetImages()) {
            listed.push_back(fs::path(record->GetRelativePath()).replace_extension().string());
            EXPECT_EQ(static_cast<int>(record->m_format), FMT_JPG) << listed.back();
        }
        std::sort(listed.begin(), listed.end());
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(listed, taken);
        EXPECT_EQ(PicturesOnDisk(folder), EachOnce(taken));
        EXPECT_EQ(FormatsOnDisk(folder), std::set<std::string>{"JPEG"});
        m_manager.CloseDocuments(false);
    }
}

// The settings round trip to another image folder while a mail hangs and saves are pending,
// and back: the old folder keeps every picture with its pending work, the new one is read as
// it is, and coming back finishes the work with every picture stored and listed once.
TEST_F(ChildFrame, AnotherFolderWhileAMailHangsAndSavesArePendingLosesNothing) {
    const fs::path oldFolder = m_dir / "Images";
    const fs::path newFolder = m_dir / "Other";
    fs::create_directories(newFolder);
    std::ofstream(newFolder / "ts_24-12-14_02-03-06.jpg") << "x";
    HeldMailServer server(std::chrono::milliseconds(1500));
    HoldMailIn(server);
    OpenCamera(oldFolder.string() + "/", kTestSourceType, FALSE);
    CQuillmereDoc& camera = Camera();
    MailEveryMotion(camera);
    camera.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_bufferType = 2; });
    std::vector<std::string> taken;
    const std::time_t now = qm::CurrentTime();
    for (int i = 0; i < 3; ++i) {
        taken.push_back(TakeMotionPicture(camera, now - 20 + i, i + 1));
    }
    ASSERT_TRUE(server.PumpUntilHolding(m_queue));
    // The worker would save the next pictures while the folder change waits for the mail; held,
    // it leaves them as pending work of the old folder.
    m_child->GetListView()->ControlWorkerThread(CQMListView::kStopWorker);
    for (int i = 3; i < 6; ++i) {
        taken.push_back(TakeMotionPicture(camera, now - 20 + i, i + 1));
    }

    RunSettings(
        {.device = "A", .applied = true, .folder = newFolder.string() + "/", .whileOpen = {}});
    while (camera.OnIdle()) {
    }
    EXPECT_EQ(server.TimedOut(), server.Mails()) << "the rescan waited for the mail";
    EXPECT_EQ(server.Attachments(), server.Mails());
    EXPECT_TRUE(server.MissingAttachments().empty());
    EXPECT_EQ(PicturesOnDisk(oldFolder), EachOnce(taken));
    EXPECT_GE(PendingWorkKeys(oldFolder).size(), 2u);
    ASSERT_EQ(camera.GetImages().size(), 1u);
    EXPECT_EQ(camera.GetImages()[0]->GetFullPath(),
              (newFolder / "ts_24-12-14_02-03-06.jpg").string());

    RunSettings(
        {.device = "A", .applied = true, .folder = oldFolder.string() + "/", .whileOpen = {}});
    ASSERT_TRUE(PumpUntilWorkDone(oldFolder));
    EXPECT_EQ(camera.GetImages().size(), taken.size());
    EXPECT_EQ(PicturesOnDisk(oldFolder), EachOnce(taken));
    EXPECT_EQ(FormatsOnDisk(oldFolder), std::set<std::string>{"JPEG"});
    EXPECT_EQ(PicturesOnDisk(newFolder), EachOnce({"ts_24-12-14_02-03-06"}));
    EXPECT_FALSE(fs::exists(newFolder / "Toto.txt"));
}

// Notes what each wait window of a closing camera says and presses its Cancel once its loop
// runs.
class CancelTheWait : public wxModalDialogHook {
public:
    std::vector<std::string> shown; // the texts of each window, one after the other

protected:
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<CCloseWaitDlg*>(dialog)) {
            return wxID_NONE;
        }
        std::string texts = dialog->GetTitle().utf8_string();
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                texts += "|" + text->GetLabel().utf8_string();
            }
        }
        shown.push_back(texts);
        wxTheApp->CallAfter([dialog] {
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            wxWindow* button = dialog->FindWindow(wxID_CANCEL);
            cancel.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(cancel);
        });
        return wxID_NONE;
    }
};

// Closing the camera while its mail waits on a server that never answers shows the mail's wait
// window with the camera's name; Cancel ends the wait at once, and the mail, picture attached,
// goes to the mail server when the camera opens next.
TEST_F(ChildFrame, AMailHeldByASilentServerIsCancelledAtTheCloseAndSentAtTheNextStart) {
    // Nothing accepts: the connection is made, the greeting never comes, and the mail would
    // wait a minute for it.
    qm::test::HeldPort silent;
    int mailPort = silent.Port();
    CDialUpManager dialUp;
    qm::EngineServices services;
    services.transports = MakeNetworkTransports(dialUp);
    // The engine asks for port 25; the test's servers listen where the system put them.
    services.transports.openSmtp = [open = services.transports.openSmtp,
                                    &mailPort](const std::string& server, int) {
        return open(server, mailPort);
    };
    m_services.reset();
    m_services.emplace(services);
    const std::string mailSettings = "[Send Mail]\nEnable = 1\nSMTP = 1\nMailServer = 127.0.0.1\n"
                                     "MailAddresses = guard@example.com\nSender = cam@example.org\n"
                                     "Use Timeout = 0\nAttachImage = 1\n";
    const fs::path folder = m_dir / "Images";
    OpenCamera(folder.string() + "/", kTestSourceType, FALSE, mailSettings);
    CQuillmereDoc& camera = Camera();
    const std::string stem = TakeMotionPicture(camera, qm::CurrentTime() - 30, 1);
    ASSERT_TRUE(qm::test::RunQueueUntil(
        m_queue, [&] { return camera.m_actionHandler.IsMailRunning() != FALSE; },
        std::chrono::seconds(20)))
        << "the mail waits for the greeting";

    CancelTheWait cancel;
    cancel.Register();
    const auto closing = std::chrono::steady_clock::now();
    m_manager.CloseDocuments(false);
    const auto took = std::chrono::steady_clock::now() - closing;
    cancel.Unregister();
    ASSERT_EQ(cancel.shown.size(), 1u) << "one wait window, for the mail";
    EXPECT_NE(cancel.shown[0].find("Door.qlm"), std::string::npos) << cancel.shown[0];
    EXPECT_NE(cancel.shown[0].find("mail"), std::string::npos) << cancel.shown[0];
    // Room for a loaded machine, and still half the minute the greeting would be waited for.
    EXPECT_LT(took, std::chrono::seconds(30)) << "Cancel ends the wait at once";
    EXPECT_EQ(PicturesOnDisk(folder), EachOnce({stem}));

    qm::test::TempDir out;
    qm::test::PeerProcess peer({"/usr/bin/python3",
                                (qm::test::SourceDir() / "tests/netservices/smtp_peer.py").string(),
                                out.Path().string()});
    ASSERT_NE(peer.Port(), 0);
    mailPort = peer.Port();
    OpenCamera(folder.string() + "/", kTestSourceType, FALSE, mailSettings);
    ASSERT_TRUE(qm::test::RunQueueUntil(
        m_queue, [&] { return fs::exists(out.Path() / "mail1.eml"); }, std::chrono::seconds(30)))
        << "the mail goes at the next start";
    const qm::test::JudgedMail judged =
        qm::test::JudgeMail(qm::test::ReadFile(out.Path() / "mail1.eml"));
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    ASSERT_EQ(judged.parts.size(), 2u);
    EXPECT_EQ(fs::path(judged.parts[1].fileName).stem().string(),
              fs::path(stem).filename().string());
}

} // namespace
