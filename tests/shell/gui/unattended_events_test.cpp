#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/registry_store.h"
#include "platform/string_table.h"
#include "support/avi_probe.h"
#include "support/captured_standard_error.h"
#include "support/free_port.h"
#include "support/private_mounts.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qm::test::WaitFor;
namespace fs = std::filesystem;

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
// Monitoring all day, every day.
constexpr char kAlwaysOn[] = "Mo, Tu, We, Th, Fr, Sa, Su: 00:00 - 00:00";
// Long enough for a loaded machine (eight builds share it) to start the program, open the
// camera under the sanitizers and take its first pictures.
constexpr auto kStartLimit = 90s;
// A close within seconds; room for a loaded machine.
constexpr auto kCloseLimit = 10s;

std::string RunTool(const std::vector<std::string>& arguments) {
    return qm::RunChildProcess(arguments, "", 30s).output;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The program's visible top-level windows whose titles match, with their widths.
std::vector<int> VisibleWindows(const qm::test::ProgramProcess& program,
                                const std::string& titlePattern) {
    std::istringstream windows(RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                        std::to_string(program.Pid()), "--name", titlePattern}));
    std::vector<int> widths;
    for (std::string window; std::getline(windows, window);) {
        const std::string shell = RunTool({"xdotool", "getwindowgeometry", "--shell", window});
        const size_t at = shell.find("WIDTH=");
        widths.push_back(at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + 6));
    }
    return widths;
}

// One event that comes while nobody is at the screen.
struct UnattendedCase {
    const char* name;
    // The notice's words (in the error log); empty for none.
    std::vector<const char*> told;
    bool privateMounts = false;
    // The recording asks for sound, on a machine without a sound device.
    bool addSound = false;
};

void PrintTo(const UnattendedCase& c, std::ostream* out) {
    *out << c.name;
}

class UnattendedEvent : public testing::TestWithParam<UnattendedCase> {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        m_port = qm::test::FreePort();
        m_key.WriteDword("HTTPServer", 1);
        m_key.WriteDword("HTTPServerPort", static_cast<DWORD>(m_port));
        m_key.WriteString("HttpServerRoot", qm::ProgramFolder() + "HttpRoot");
        fs::create_directories(m_images);
        std::error_code error;
        m_logStart = fs::file_size(ErrorLog(), error);
        if (error) {
            m_logStart = 0;
        }
        m_logInode = InodeOf(ErrorLog());
    }

    // A camera that monitors all day and takes a timer picture every half second; more lines
    // go into its sections as the case needs.
    void WriteCamera(const std::string& device, int sourceType, const std::string& capture = {},
                     const std::string& saveImage = {}, const std::string& more = {},
                     bool playSound = false) {
        std::ofstream(m_camera) << "[Capture Settings]\nDevice Name = " << device
                                << "\nSourceType = " << sourceType << "\n"
                                << capture << "[Save Image]\nDirectory = " << m_images.string()
                                << "/\nUse Timer = 1\nTimer = 0.5\n"
                                << saveImage << "[Play Sound]\nEnable = " << playSound << "\n"
                                << "[Time Activity]\nTime 1 = " << kAlwaysOn << "\n"
                                << more;
        m_key.WriteString("Open1", m_camera.string());
    }

    std::vector<fs::path> Files(const std::string& prefix) const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(m_images, error)) {
            if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix)) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    bool LiveJpegAnswers() const {
        const std::string live = (m_dir / "live.jpg").string();
        const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + "/Doc$1/live.jpg";
        std::error_code error;
        return RunTool({"curl", "-s", "-f", "-o", live, "--max-time", "5", url}).empty() &&
               fs::file_size(live, error) > 0 &&
               RunTool({"identify", "-format", "%m", live}) == "JPEG";
    }

    // The error log's lines written since the test began. The log is shared by every test of
    // the run and moved aside when it grows full: then the lines go on in a new one.
    std::vector<std::string> LoggedSinceStart() const {
        const auto since = [this](const fs::path& log) {
            std::string text = ReadBytes(log);
            return text.erase(0, std::min(text.size(), m_logStart));
        };
        std::string text;
        if (m_logInode != 0 && InodeOf(ErrorLog()) == m_logInode) {
            text = since(ErrorLog());
        } else {
            fs::path previous = ErrorLog();
            previous += ".1";
            if (m_logInode != 0 && InodeOf(previous) == m_logInode) {
                text = since(previous);
            }
            text += ReadBytes(ErrorLog());
        }
        std::vector<std::string> lines;
        std::istringstream log(text);
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    static fs::path ErrorLog() { return qm::ProgramFolder() + "QLM_Err.log"; }

    // The file's inode number; 0 for none.
    static ino_t InodeOf(const fs::path& file) {
        struct stat status {};
        return stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    // What holds for every event: the camera monitors, the web server answers, no box waits
    // for a click and at most one notice is on screen, and SIGTERM ends the program.
    void ExpectTheProgramRunsOn(qm::test::ProgramProcess& program) {
        EXPECT_TRUE(WaitFor([&] { return LiveJpegAnswers(); }, kStartLimit)) << "live.jpg";
        for (const char* words : GetParam().told) {
            EXPECT_TRUE(WaitFor(
                [&] {
                    for (const std::string& line : LoggedSinceStart()) {
                        if (line.find(words) != std::string::npos) {
                            return true;
                        }
                    }
                    return false;
                },
                kStartLimit))
                << "the error log tells \"" << words << "\"; it has "
                << ::testing::PrintToString(LoggedSinceStart());
        }
        EXPECT_LE(VisibleWindows(program, "^Notices$").size(), 1u);
        EXPECT_TRUE(VisibleWindows(program, "^Video Compression$").empty());
        // A message box bears the program's title alone, as the main window does; the tray
        // icon's window is told apart by its size.
        // The main window is mapped by the display in its own time, which on a loaded machine
        // may come after the web server answers: waited for with room for that.
        std::vector<int> titled;
        EXPECT_TRUE(WaitFor(
            [&] {
                titled = VisibleWindows(program, "^Quillmere$");
                return std::count_if(titled.begin(), titled.end(),
                                     [](int width) { return width > 100; }) == 1;
            },
            kStartLimit))
            << "the main window and no message box; widths " << ::testing::PrintToString(titled);
    }

    // The default sound output, and every other device, is a card that is not there.
    static void DeclareNoSoundDevice() {
        std::ofstream(fs::path(std::getenv("HOME")) / ".asoundrc")
            << "pcm.!default {\n  type hw\n  card 97\n}\n";
    }

    void EndWithSigterm(qm::test::ProgramProcess& program) {
        program.Signal(SIGTERM);
        const std::optional<int> status = program.WaitEnd(kCloseLimit);
        ASSERT_TRUE(status.has_value()) << "SIGTERM ends the program within seconds";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }

    // Every picture on disk is whole.
    void ExpectPicturesWhole() const {
        for (const fs::path& picture : Files("ts_")) {
            EXPECT_EQ(RunTool({"identify", "-regard-warnings", "-format", "%m", picture.string()}),
                      "JPEG")
                << picture;
        }
    }

    qm::test::TempDir m_dir;
    fs::path m_images = m_dir / "Images";
    fs::path m_camera = m_dir / "Door.qlm";
    CRegistry m_key{HKEY_CURRENT_USER};
    int m_port = 0;
    size_t m_logStart = 0;
    ino_t m_logInode = 0;
};

// The picture file a camera reads, changed every tenth of a second so that each read is a new
// frame: two pictures one pixel apart, which is no motion, of grey until Alarm and of white after.
class SceneFeeder {
public:
    explicit SceneFeeder(const fs::path& scene) : m_scene(scene) {
        for (const char* colour : {"gray50", "white"}) {
            for (const char* pixel : {"black", "gray"}) {
                const fs::path frame =
                    scene.parent_path() / (std::string(colour) + "-" + pixel + ".bmp");
                RunTool({"convert", "-size", "160x120", std::string("xc:") + colour, "-fill", pixel,
                         "-draw", "point 0,0", "BMP3:" + frame.string()});
                m_frames.push_back(frame);
            }
        }
        Show(0);
        m_thread = std::thread([this] {
            for (int step = 1; !m_stop.load(); ++step) {
                std::this_thread::sleep_for(100ms);
                Show((m_white.load() ? 2 : 0) + step % 2);
            }
        });
    }
    ~SceneFeeder() {
        m_stop = true;
        m_thread.join();
    }

    void Alarm() { m_white = true; }

private:
    void Show(size_t frame) {
        const fs::path next = m_scene.string() + ".new";
        fs::copy_file(m_frames[frame], next, fs::copy_options::overwrite_existing);
        fs::rename(next, m_scene);
    }

    fs::path m_scene;
    std::vector<fs::path> m_frames;
    std::atomic<bool> m_white{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_P(UnattendedEvent, NeitherWaitsForAnyoneNorHoldsTheCamera) {
    const UnattendedCase& c = GetParam();
    if (c.privateMounts && qm::test::RunInPrivateMounts()) {
        return;
    }
    const std::string name = c.name;
    const std::string testPattern = "Test Pattern";

    if (name.starts_with("CaptureAvi")) {
        SceneFeeder scene(m_dir / "scene.bmp");
        std::string avi = "[AVI]\nCapture AVI = 1\nInclude next seconds = 500\n";
        if (c.addSound) {
            DeclareNoSoundDevice();
            avi += "Add Sound = 1\nSound Device = default\nSound Format = 8000 Hz, 16 Bit, Mono\n";
        }
        WriteCamera((m_dir / "scene.bmp").string(), 3,
                    "DoMotionDetection = 1\nTimer = 100\nMaxTrouble = 0\nTrigger = 20\n",
                    "Enable = 0\n", avi);
        qm::test::ProgramProcess program("quillmere");
        ASSERT_TRUE(WaitFor([&] { return !Files("ts_").empty(); }, kStartLimit))
            << "the camera monitors";
        EXPECT_TRUE(Files("av_").empty()) << "no motion yet";
        // One alarm: the scene changes once and stays so.
        const std::time_t alarm = std::time(nullptr);
        scene.Alarm();
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::vector<fs::path> recordings = Files("av_");
                return recordings.size() == 1 &&
                       !qm::test::PacketTimes(qm::test::ProbeAvi(recordings[0]), 0).empty();
            },
            kStartLimit))
            << "the alarm's recording is finished";
        ExpectTheProgramRunsOn(program);
        EndWithSigterm(program);

        const std::vector<fs::path> recordings = Files("av_");
        ASSERT_EQ(recordings.size(), 1u) << "one recording for one alarm";
        const std::vector<std::string> logged = LoggedSinceStart();
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [&](const std::string& line) {
                                    // By its whole path: the error log is shared with other
                                    // runs, whose recordings may take the same second.
                                    return line.find(recordings[0].string() + " has no sound") !=
                                           std::string::npos;
                                }),
                  c.addSound ? 1 : 0)
            << ::testing::PrintToString(logged);
        auto probe = qm::test::ProbeAvi(recordings[0]);
        EXPECT_EQ(probe["streams.stream.0.codec_name"], "mjpeg");
        EXPECT_EQ(qm::test::DecodeErrors(recordings[0].string()), "");
        const std::vector<double> times = qm::test::PacketTimes(probe, 0);
        ASSERT_FALSE(times.empty());
        EXPECT_LT(times.front(), 1.0) << "the first frame comes within a second of the alarm";
        std::tm named{};
        strptime(recordings[0].filename().c_str(), "av_%y-%m-%d_%H-%M-%S", &named);
        named.tm_isdst = -1;
        // Named when the program saw the change: not before it, and (on a loaded machine) some
        // frames after it at the latest.
        const double after = std::difftime(std::mktime(&named), alarm);
        EXPECT_GE(after, -1.0) << recordings[0].filename();
        EXPECT_LE(after, 10.0) << recordings[0].filename();
        BYTE stored[44];
        DWORD size = sizeof stored;
        EXPECT_TRUE(m_key.ReadBinary("AVI_Compression", stored, size))
            << "the compression used is kept";
        ExpectPicturesWhole();
        return;
    }

    if (name == "FullImageDiskWithNoMinimum") {
        qm::test::MountSmallDisk(m_images, 256 * 1024);
        qm::test::FillDisk(m_images);
        WriteCamera(testPattern, 1, {}, "MB remain = 0\n");
        qm::test::ProgramProcess program("quillmere");
        ExpectTheProgramRunsOn(program);
        EndWithSigterm(program);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(m_images)) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"filler"}) << "no half picture is left";
        return;
    }

    const fs::path settings = qm::RegistryStore::FilePath(HKEY_CURRENT_USER);
    std::vector<std::string> arguments;
    std::optional<qm::test::CapturedStandardError> captured;
    if (name == "ReadOnlySettingsFolder") {
        WriteCamera(testPattern, 1);
        qm::test::MakeReadOnly(settings.parent_path());
    } else if (name == "DamagedSettingsFile") {
        WriteCamera(testPattern, 1);
        std::ofstream(settings, std::ios::app | std::ios::binary) << "\"Open2\"=sz:\"/tmp/cut";
    } else if (name == "BadScheduleLine") {
        WriteCamera(testPattern, 1, {}, {}, "Time 2 = no times here\n");
    } else if (name == "UnreadableLogo") {
        std::ofstream(m_dir / "logo.png") << "not a picture";
        WriteCamera(testPattern, 1, {},
                    "Add Logo = 1\nLogo Image = " + (m_dir / "logo.png").string() + "\n");
    } else if (name == "MissingCameraPageTemplate") {
        // The shipped pages in a web root of the user's own, whose camera page template has gone.
        WriteCamera(testPattern, 1);
        fs::create_directories(m_dir / "HttpRoot" / "doc$");
        for (const char* page : {"index.htm", "login.htm", "pictures.js"}) {
            fs::copy_file(fs::path(qm::ProgramFolder()) / "HttpRoot" / page,
                          m_dir / "HttpRoot" / page);
        }
        m_key.WriteString("HttpServerRoot", (m_dir / "HttpRoot").string());
    } else if (name == "NoSoundDevice") {
        // Every check of the moving pattern is an alarm that plays the default sound.
        DeclareNoSoundDevice();
        WriteCamera(testPattern, 1,
                    "DoMotionDetection = 1\nTimer = 100\nMaxTrouble = 0\nTrigger = 1\n", {}, {},
                    true);
        captured.emplace(m_dir / "stderr.txt");
    }
    qm::test::ProgramProcess program("quillmere", arguments);
    ASSERT_TRUE(WaitFor([&] { return Files("ts_").size() >= 2; }, kStartLimit))
        << "the camera monitors";
    const std::string missingTemplate = (m_dir / "HttpRoot" / "doc$" / "live.htm").string();
    if (name == "MissingCameraPageTemplate") {
        // The index page's link to the camera, followed twice.
        for (int asked = 0; asked < 2; ++asked) {
            const std::string answer =
                RunTool({"curl", "-s", "-i", "--max-time", "20",
                         "http://127.0.0.1:" + std::to_string(m_port) + "/Doc$1/live.htm"});
            EXPECT_EQ(answer.rfind("HTTP/1.0 404", 0), 0u) << answer;
            EXPECT_NE(answer.find("live.htm cannot be read (No such file or directory)"),
                      std::string::npos)
                << answer;
        }
    }
    ExpectTheProgramRunsOn(program);
    EndWithSigterm(program);
    captured.reset();
    ExpectPicturesWhole();
    if (name == "MissingCameraPageTemplate") {
        const std::vector<std::string> logged = LoggedSinceStart();
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [&](const std::string& line) {
                                    return line.find(missingTemplate) != std::string::npos;
                                }),
                  1)
            << "told once, in one line; " << ::testing::PrintToString(logged);
    }
    if (name == "NoSoundDevice") {
        const std::string errors = ReadBytes(m_dir / "stderr.txt");
        EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnattendedEvent,
    testing::Values(
        UnattendedCase{"CaptureAviOnAFreshProfile", {}},
        UnattendedCase{"CaptureAviWithSoundAndNoSoundDevice", {"has no sound"}, false, true},
        UnattendedCase{"FullImageDiskWithNoMinimum", {"could not be written into"}, true},
        UnattendedCase{"ReadOnlySettingsFolder", {"cannot be saved", "is read-only"}, true},
        UnattendedCase{"DamagedSettingsFile", {"was damaged", "\"Open2\"=sz:\"/tmp/cut"}},
        UnattendedCase{"BadScheduleLine", {"[Time Activity] Time 2"}},
        UnattendedCase{"UnreadableLogo", {"logo.png cannot be read"}},
        UnattendedCase{"MissingCameraPageTemplate",
                       {"live.htm cannot be read (No such file or directory)"}},
        UnattendedCase{"NoSoundDevice",
                       {"Camera.wav cannot be played: the sound output \"default\" cannot be "
                        "opened (Invalid card index 97"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
