#include "engine/action_handler.h"
#include "engine/app_services.h"
#include "netservices/upload_test_run.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "support/command_output.h"
#include "support/file_text.h"
#include "support/private_mounts.h"

#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using qm::test::UploadMode;
using qm::test::UploadRun;
using Files = std::map<std::string, std::string>;

class UploadFaults : public testing::TestWithParam<UploadMode> {};

// A page that could not be built, or built without the camera's pictures, changes nothing on
// the target and keeps the list file.
TEST_P(UploadFaults, FailedBuildLeavesTargetAndListFile) {
    UploadRun run(GetParam());
    run.AddTimerPicture(0);
    run.Upload();
    const Files published = run.TargetFiles();
    const std::string list = qm::test::ReadFile(run.ListFile());
    run.AddTimerPicture(1);
    run.ChangeSettings([](CCameraRecordSet& records) {
        records.m_htmlSettings.m_staticNames = FALSE;
        records.m_htmlSettings.m_templateFile += ".missing";
    });
    run.Upload();
    EXPECT_EQ(run.Uploader().GetLastMessage(),
              qm::FormatString(IDS_UPLOAD_BUILD_FAILED, "Could not read source file."));
    EXPECT_EQ(run.TargetFiles(), published);
    EXPECT_EQ(qm::test::ReadFile(run.ListFile()), list);

    run.ChangeSettings([](CCameraRecordSet& records) {
        std::string& file = records.m_htmlSettings.m_templateFile;
        file.resize(file.size() - 8);
    });
    run.Camera().SetListView(nullptr);
    run.Upload();
    EXPECT_EQ(run.Uploader().GetLastMessage(), qm::LoadString(IDS_UPLOAD_NO_PICTURE_LIST));
    EXPECT_EQ(run.TargetFiles(), published);
    EXPECT_EQ(qm::test::ReadFile(run.ListFile()), list);
    EXPECT_EQ(run.m_released.size(), 3u);
}

// Two pictures that the tables give one name: the first keeps it, the second stays under its
// own name, and the list file says so.
TEST_P(UploadFaults, TwoPicturesNeverShareARemoteName) {
    UploadRun run(GetParam());
    run.AddTimerPicture(0);
    std::string first = run.AddTimerPicture(1);
    std::string second = run.AddTimerPicture(2);
    run.Camera().AddPicture(EVT_MOTION, 3, 0, "", "picture 3");
    // The first table counts the motion picture, the second does not: both number a picture 1.
    run.SetTemplate("<!TableEntryStart Type=ts Max=1 Start=1>&ImageName&\n<!TableEntryEnd>"
                    "<!TableEntryStart Type=ex Max=1 Start=1>&ImageName&\n<!TableEntryEnd>");
    run.Upload();
    EXPECT_EQ(run.TargetFiles(), (Files{{"qlm_ts1.jpg", "picture 1"},
                                        {second, "picture 2"},
                                        {"cam.htm", "qlm_ts1.jpg\nqlm_ts1.jpg\n"}}));
    EXPECT_NE(run.Uploader().GetLogText().find(qm::LoadString(IDS_UPLOAD_NAME_TAKEN)),
              std::string::npos);
    EXPECT_EQ(run.ListLines(), (std::vector<std::string>{run.ListTarget(), first + "=qlm_ts1.jpg",
                                                         second + "=" + second}));
}

// Lines of a damaged list file cannot make the upload delete or rename anything outside its
// folder.
TEST_P(UploadFaults, JunkListLinesTouchNothingOutsideTheTarget) {
    UploadRun run(GetParam());
    run.ChangeSettings(
        [](CCameraRecordSet& records) { records.m_htmlSettings.m_staticNames = FALSE; });
    std::filesystem::path outside = run.Target().parent_path() / "outside.jpg";
    std::ofstream(outside) << "keep";
    std::ofstream(run.Target() / "inside.jpg") << "old";
    std::string lines = "Last Update\r\n" + run.ListTarget() + "\r\n" +
                        "a.jpg=../outside.jpg\r\n../outside.jpg\r\nb.jpg=/etc/passwd\r\n"
                        "c.jpg=..\r\nd.jpg=x\rDELE outside.jpg\r\n" +
                        std::string("e.jpg=in\0side.jpg\r\n", 19) + std::string(2000, 'f') +
                        "\r\n=\r\ninside.jpg\r\n";
    std::ofstream(run.ListFile(), std::ios::binary) << lines;
    run.Upload();
    EXPECT_EQ(qm::test::ReadFile(outside), "keep");
    EXPECT_EQ(run.TargetFiles(), (Files{{"cam.htm", ""}}));
}

// A name holding a line break never reaches the server: the step fails and says why.
TEST_P(UploadFaults, NamesWithControlBytesFailTheirStep) {
    UploadRun run(GetParam());
    std::ofstream(run.Target() / "victim.jpg") << "keep";
    run.ChangeSettings([](CCameraRecordSet& records) {
        records.m_eventSettings.m_timerStaticName = "qlm\r\nDELE victim.jpg\r\nX";
    });
    std::string picture = run.AddTimerPicture(0);
    run.Upload();
    EXPECT_EQ(run.TargetFiles()["victim.jpg"], "keep");
    EXPECT_EQ(run.TargetFiles()[picture], "picture 0");
    EXPECT_NE(run.Uploader().GetLogText().find(qm::LoadString(IDS_UPLOAD_UNSAFE_NAME)),
              std::string::npos);
    EXPECT_EQ(run.ListLines().back(), picture + "=" + picture);
}

// A name held by a folder cannot take its picture: the pass publishes nothing and removes what
// it put, and once the name is free the next run publishes the page with the picture.
TEST(UploadFolder, ANameHeldByAFolderPublishesNothingUntilItIsFree) {
    UploadRun run(UploadMode::Folder);
    std::filesystem::create_directory(run.Target() / "qlm_ts.jpg");
    std::string picture = run.AddTimerPicture(0);
    run.Upload();
    EXPECT_EQ(run.TargetFiles(), (Files{{"qlm_ts.jpg", "<dir>"}}));
    EXPECT_FALSE(run.Uploader().GetLastFailure().empty());
    EXPECT_FALSE(std::filesystem::exists(run.ListFile()));

    std::filesystem::remove(run.Target() / "qlm_ts.jpg");
    run.Upload();
    EXPECT_EQ(run.TargetFiles(), (Files{{"qlm_ts.jpg", "picture 0"}, {"cam.htm", "qlm_ts.jpg\n"}}));
    EXPECT_EQ(run.ListLines().back(), picture + "=qlm_ts.jpg");
}

// A refused put publishes nothing and writes no line, so the next run puts the picture again.
TEST(UploadFtp, PicturesRefusedByTheServerAreTriedAgain) {
    UploadRun run(UploadMode::PassiveFtp);
    std::string picture = run.AddTimerPicture(0);
    run.ChangeSettings(
        [](CCameraRecordSet& records) { records.m_uploadSettings.m_userName = "reader"; });
    run.Upload();
    EXPECT_TRUE(run.TargetFiles().empty());
    EXPECT_TRUE(run.ListLines().empty());
    // The server's own words, not libcurl's.
    EXPECT_EQ(run.Uploader().GetLastFailure().rfind("550 ", 0), 0u)
        << run.Uploader().GetLastFailure();

    run.ChangeSettings(
        [](CCameraRecordSet& records) { records.m_uploadSettings.m_userName = "user"; });
    run.Upload();
    EXPECT_EQ(run.TargetFiles(), (Files{{"qlm_ts.jpg", "picture 0"}, {"cam.htm", "qlm_ts.jpg\n"}}));
}

TEST(UploadFtp, ConnectionFailuresEndTheRun) {
    UploadRun run(UploadMode::PassiveFtp);
    std::string server = run.Camera().Records().Upload().m_server;
    const struct {
        std::string server;
        std::string directory;
        std::string password;
        std::string message;
    } cases[] = {
        {server, "up/", "wrong", qm::LoadString(IDS_CANNOT_OPEN_URL)},
        {"ftp://127.0.0.1:1", "up/", "secret", qm::LoadString(IDS_CANNOT_OPEN_URL)},
        {server, "missing/", "secret", qm::LoadString(IDS_NO_DESTINATION_DIRECTORY)},
        {"ftp://", "", "secret", qm::LoadString(IDS_INVALID_URL)},
        {"ftp://host:99999", "", "secret", qm::LoadString(IDS_INVALID_URL)},
        {"\\\\server\\share", "", "secret",
         qm::LoadString(IDS_CANNOT_OPEN_URL) + " " + qm::LoadString(IDS_UPLOAD_NETWORK_SHARE)},
        {run.Target().string() + "/missing", "", "secret",
         qm::LoadString(IDS_NO_DESTINATION_DIRECTORY)},
    };
    for (const auto& c : cases) {
        run.ChangeSettings([&](CCameraRecordSet& records) {
            records.m_uploadSettings.m_server = c.server;
            records.m_uploadSettings.m_serverFolder = c.directory;
            records.m_uploadSettings.m_password = c.password;
        });
        run.Upload();
        // Where the cause has a text of its own (libcurl's, the system's), it follows.
        EXPECT_EQ(run.Uploader().GetLastMessage().rfind(c.message, 0), 0u) << c.server;
        EXPECT_FALSE(std::filesystem::exists(run.ListFile())) << c.server;
    }
    EXPECT_EQ(run.m_released, std::vector<DWORD>(std::size(cases), CActionHandler::kUploadUser));
    EXPECT_TRUE(run.TargetFiles().empty());
}

// A small file system of its own over a folder, while the test runs as a user that may mount one.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& folder) : m_folder(folder) {
        m_mounted =
            geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k,mode=0777") == 0;
    }
    ~SmallDisk() {
        if (m_mounted) {
            umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    bool IsMounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

// A loopback port where a server accepts connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_listener, 4);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(m_listener); }
    int Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
};

// A run that could not put everything on the target says why, for the status pane and in the
// error log, instead of passing for an upload.
TEST(UploadFailures, EachFailureSaysWhy) {
    struct Case {
        const char* name;
        UploadMode mode;
        std::function<void(UploadRun& run, CUploadSettings& settings)> arrange;
        std::string reason; // "" for any reason
        bool needsSmallDisk = false;
    };
    SilentServer silent;
    const Case cases[] = {
        {"login refused", UploadMode::PassiveFtp,
         [](UploadRun&, CUploadSettings& settings) { settings.m_password = "wrong"; },
         qm::FormatString(IDS_TRANSFER_LOGIN_REFUSED, "127.0.0.1")},
        {"silent server", UploadMode::Folder,
         [&](UploadRun&, CUploadSettings& settings) {
             settings.m_server = "ftp://127.0.0.1:" + std::to_string(silent.Port());
         },
         qm::FormatString(IDS_TRANSFER_NO_ANSWER, "127.0.0.1", 20)},
        {"full folder", UploadMode::Folder, nullptr, "", true},
        {"full FTP folder", UploadMode::PassiveFtp, nullptr,
         qm::FormatString(IDS_TRANSFER_DISK_FULL, "127.0.0.1"), true},
    };
    const std::filesystem::path log = CAppServices::GetAppDir() + "QLM_Err.log";
    for (const Case& c : cases) {
        UploadRun run(c.mode);
        std::optional<SmallDisk> disk;
        if (c.needsSmallDisk) {
            disk.emplace(run.Target());
            if (!disk->IsMounted()) {
                ADD_FAILURE() << c.name << ": no small file system could be mounted";
                continue;
            }
            run.Camera().AddPicture(EVT_TIMER, 0, 0, "", std::string(64 * 1024, 'x'));
        } else {
            run.AddTimerPicture(0);
        }
        if (c.arrange) {
            run.ChangeSettings(
                [&](CCameraRecordSet& records) { c.arrange(run, records.m_uploadSettings); });
        }
        std::filesystem::remove(log);
        run.Upload();
        const std::string failure = run.Uploader().GetLastFailure();
        std::string reason = c.reason;
        if (c.mode == UploadMode::Folder && c.needsSmallDisk) {
            reason =
                qm::FormatString(IDS_TRANSFER_DISK_FULL, (run.Target().string() + "/").c_str());
        }
        if (reason.empty()) {
            EXPECT_FALSE(failure.empty()) << c.name;
        } else {
            EXPECT_EQ(failure, reason) << c.name;
        }
        EXPECT_NE(
            qm::test::ReadFile(log).find(qm::FormatString(IDS_UPLOAD_FAILED, failure.c_str())),
            std::string::npos)
            << c.name;
        if (c.needsSmallDisk) {
            // What a failed put left on the target is neither taken for the picture nor kept.
            EXPECT_TRUE(run.ListLines().empty()) << c.name;
            EXPECT_TRUE(run.TargetFiles().empty()) << c.name;
        }
    }
}

// A plain host name is tried as an FTP address; a directory loses only a trailing separator.
TEST(UploadFtp, HostWithoutSchemeAndDirectoryWithoutSeparator) {
    UploadRun run(UploadMode::PassiveFtp);
    run.ChangeSettings([](CCameraRecordSet& records) {
        records.m_uploadSettings.m_server =
            records.m_uploadSettings.m_server.substr(6) + "/ignored/path";
        records.m_uploadSettings.m_serverFolder = "up";
    });
    run.AddTimerPicture(0);
    run.Upload();
    EXPECT_EQ(run.TargetFiles(), (Files{{"qlm_ts.jpg", "picture 0"}, {"cam.htm", "qlm_ts.jpg\n"}}));
}

// A server that answers nonsense, or nothing, fails the login within the time limits.
TEST(UploadFtp, GarblingOrSilentServerFailsTheLogin) {
    for (const std::string greeting : {"garbage\r\n", ""}) {
        UploadRun run(UploadMode::Folder);
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::thread peer([&] {
            int client = accept(listener, nullptr, nullptr);
            if (client >= 0) {
                (void)!write(client, greeting.data(), greeting.size());
                char buffer[256];
                while (read(client, buffer, sizeof(buffer)) > 0) {
                }
                close(client);
            }
        });
        run.ChangeSettings([&](CCameraRecordSet& records) {
            records.m_uploadSettings.m_server =
                "ftp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        });
        run.Upload();
        EXPECT_FALSE(run.Uploader().GetLastMessage().empty());
        EXPECT_NE(run.Uploader().GetLogText().find("failed"), std::string::npos);
        shutdown(listener, SHUT_RDWR);
        close(listener);
        peer.join();
    }
}

// A stop ends a run stuck in a slow transfer, and the run still releases its connection. The
// transfer cut short is no failure: neither the error log nor the status tells of one.
TEST(UploadFtp, StopEndsASlowTransfer) {
    const std::filesystem::path log = CAppServices::GetAppDir() + "QLM_Err.log";
    const size_t logged = qm::test::ReadFile(log).size();
    UploadRun run(UploadMode::PassiveFtp, "10000");
    run.Camera().AddPicture(EVT_TIMER, 0, 0, "", std::string(4 * 1024 * 1024, 'x'));
    CFtpUploader& uploader = run.Uploader();
    bool stopped = false;
    run.Upload(uploader, [&] {
        if (!stopped &&
            uploader.GetLogText().find("Upload file qlm_ts.jpg.tmp") != std::string::npos) {
            EXPECT_FALSE(uploader.StartUpload());
            uploader.RequestStop();
            stopped = true;
        }
    });
    EXPECT_EQ(run.m_released, std::vector<DWORD>{CActionHandler::kUploadUser});
    EXPECT_NE(uploader.GetLogText().find("Upload file qlm_ts.jpg.tmp"), std::string::npos);
    EXPECT_EQ(uploader.GetLogText().find("Rename"), std::string::npos);
    EXPECT_EQ(uploader.GetLastFailure(), "");
    EXPECT_EQ(uploader.GetLogText().find("aborted"), std::string::npos) << uploader.GetLogText();
    // Other tests write, or empty, the same log: only what was added since the run began is
    // read, for what only a stopped transfer would write.
    const std::string text = qm::test::ReadFile(log);
    const std::string added = text.substr(std::min(logged, text.size()));
    EXPECT_EQ(added.find("aborted"), std::string::npos) << added;
}

// A fault on the way of a run leaves the published set as it was: the previous page, and under
// each name it shows the picture it showed, whole; what the run put is removed, and the failure
// is told. The run after the fault is mended publishes the new set whole.
struct PublishFault {
    const char* name;
    UploadMode mode;
    bool smallDisk; // the target folder is a small disk of its own
    // Makes the next run fail.
    std::function<void(UploadRun& run)> arrange;
    // The failure that run tells.
    std::function<std::string(UploadRun& run)> failure;
    std::function<void(UploadRun& run)> mend;
};

void PrintTo(const PublishFault& fault, std::ostream* out) {
    *out << fault.name;
}

// The disk fills while the next run's picture, larger than the room, is written.
void LeaveLittleRoom(UploadRun& run) {
    qm::test::FillDisk(run.Target());
    const std::filesystem::path filler = run.Target() / "filler";
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 8 * 1024);
}

void FreeTheRoom(UploadRun& run) {
    std::filesystem::remove(run.Target() / "filler");
}

std::string ServerDiskFull(UploadRun&) {
    return qm::FormatString(IDS_TRANSFER_DISK_FULL, "127.0.0.1");
}

const PublishFault kPublishFaults[] = {
    {"FtpDiskFills", UploadMode::PassiveFtp, true, LeaveLittleRoom, ServerDiskFull, FreeTheRoom},
    // The server's data connection comes to the program here, which libcurl misreports.
    {"ActiveFtpDiskFills", UploadMode::ActiveFtp, true, LeaveLittleRoom, ServerDiskFull,
     FreeTheRoom},
    {"FtpServerFallsSilent", UploadMode::PassiveFtp, false,
     [](UploadRun& run) { std::ofstream(run.Target().parent_path() / "silent"); },
     [](UploadRun&) { return qm::FormatString(IDS_TRANSFER_NO_ANSWER, "127.0.0.1", 20); },
     [](UploadRun&) {}},
    {"FolderDiskFills", UploadMode::Folder, true, LeaveLittleRoom,
     [](UploadRun& run) {
         return qm::FormatString(IDS_TRANSFER_DISK_FULL, (run.Target().string() + "/").c_str());
     },
     FreeTheRoom},
    {"FolderRemovedMidRun", UploadMode::Folder, false,
     [](UploadRun& run) {
         run.Camera().View().m_onListRequest = [&run] {
             std::filesystem::remove_all(run.Target());
             run.Camera().View().m_onListRequest = nullptr;
         };
     },
     [](UploadRun&) { return qm::LoadString(IDS_NO_DESTINATION_DIRECTORY); },
     [](UploadRun& run) { std::filesystem::create_directory(run.Target()); }},
};

class PublishFaults : public testing::TestWithParam<PublishFault> {
protected:
    // A picture ImageMagick can judge, of its own colour; a large one is noise.
    static std::string Jpeg(int colour, bool large = false) {
        return qm::test::CommandOutput("convert -size " + std::string(large ? "200x200" : "40x30") +
                                       " xc:'rgb(" + std::to_string(colour * 60) + ",90,200)'" +
                                       (large ? " +noise Random" : "") + " jpg:-");
    }

    // The page lists the names; each holds the picture given for it, whole by ImageMagick.
    static void ExpectPublished(UploadRun& run,
                                const std::vector<std::pair<std::string, std::string>>& set) {
        std::string page;
        for (const auto& [name, bytes] : set) {
            page += name + "\n";
            const std::filesystem::path file = run.Target() / name;
            EXPECT_TRUE(qm::test::ReadFile(file) == bytes)
                << name << " does not hold the picture the page shows there";
            EXPECT_EQ(qm::test::RunText("identify -regard-warnings -format %m '" + file.string() +
                                        "' 2>/dev/null"),
                      "JPEG")
                << name;
        }
        EXPECT_EQ(qm::test::ReadFile(run.Target() / "cam.htm"), page);
        for (const auto& [name, bytes] : run.TargetFiles()) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        }
    }
};

TEST_P(PublishFaults, ThePublishedSetStaysWholeAndTheFailureIsTold) {
    const PublishFault& fault = GetParam();
    if (fault.smallDisk && qm::test::RunInPrivateMounts()) {
        return;
    }
    UploadRun run(fault.mode);
    if (fault.smallDisk) {
        qm::test::MountSmallDisk(run.Target(), 256 * 1024);
    }
    std::vector<std::string> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(Jpeg(i, i == 3));
        ASSERT_GT(pictures.back().size(), 100u);
    }
    ASSERT_GT(pictures[3].size(), 32u * 1024);
    for (int i = 0; i < 3; ++i) {
        run.Camera().AddPicture(EVT_TIMER, i, 0, "", pictures[i]);
    }
    run.Upload();
    const auto before = std::vector<std::pair<std::string, std::string>>{
        {"qlm_ts2.jpg", pictures[0]}, {"qlm_ts1.jpg", pictures[1]}, {"qlm_ts.jpg", pictures[2]}};
    ExpectPublished(run, before);
    const std::string list = qm::test::ReadFile(run.ListFile());

    fault.arrange(run);
    run.Camera().AddPicture(EVT_TIMER, 3, 0, "", pictures[3]);
    run.Upload();
    EXPECT_EQ(run.Uploader().GetLastFailure(), fault.failure(run));
    if (std::filesystem::exists(run.Target())) {
        ExpectPublished(run, before);
    }
    EXPECT_EQ(qm::test::ReadFile(run.ListFile()), list);

    fault.mend(run);
    run.Upload();
    EXPECT_EQ(run.Uploader().GetLastFailure(), "");
    ExpectPublished(
        run,
        {{"qlm_ts2.jpg", pictures[1]}, {"qlm_ts1.jpg", pictures[2]}, {"qlm_ts.jpg", pictures[3]}});
}

INSTANTIATE_TEST_SUITE_P(Faults, PublishFaults, testing::ValuesIn(kPublishFaults),
                         [](const testing::TestParamInfo<PublishFault>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Targets, UploadFaults,
                         testing::Values(UploadMode::Folder, UploadMode::PassiveFtp),
                         qm::test::UploadModeName);

} // namespace
