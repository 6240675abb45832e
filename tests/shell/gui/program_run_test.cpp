#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "shell/single_instance.h"
#include "support/free_port.h"
#include "support/private_display.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using qm::test::WaitFor;

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
// A closed program ends within moments of its own, but the sanitizers' leak check at its end
// stops and scans the whole process: on a machine whose cores are all busy that alone took up
// to 15 seconds. The bound leaves room for it and ends only a run that hangs.
constexpr auto kEndAfterClose = 60s;
// A start and its end take as long again, and then some: the second start of the hand-over.
constexpr auto kStartAndEnd = 180s;

// The built program, run as its user runs it, in the test's private HOME and display.
class Program : public qm::test::ProgramProcess {
public:
    explicit Program(std::vector<std::string> arguments = {})
        : ProgramProcess("quillmere", std::move(arguments)) {}
};

std::string RunTool(const std::vector<std::string>& arguments) {
    return qm::RunChildProcess(arguments, "", 30s).output;
}

// Visible top-level windows titled like the main frame.
// Only this program's windows count: other tests may show a Quillmere of their own on the same
// display at the same time.
bool MainWindowVisible(const Program& program) {
    // xdotool's names match without case, so the tray icon's "quillmere" window is told apart
    // by its size.
    std::istringstream windows(RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                        std::to_string(program.Pid()), "--name", "^Quillmere"}));
    for (std::string window; std::getline(windows, window);) {
        const std::string shell = RunTool({"xdotool", "getwindowgeometry", "--shell", window});
        const size_t at = shell.find("WIDTH=");
        if (at != std::string::npos && std::atoi(shell.c_str() + at + 6) > 100) {
            return true;
        }
    }
    return false;
}

class ProgramRun : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
    }

    std::string WriteTestPatternCamera() {
        const std::string path = (m_dir / "Door.qlm").string();
        std::ofstream(path) << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n"
                            << "[Save Image]\nDirectory = " << (m_dir / "Images").string() << "/\n";
        return path;
    }

    // Turns the web server on at a free port of its own; the port.
    int ServeOnTheWeb() {
        const int port = qm::test::FreePort();
        m_key.WriteDword("HTTPServer", 1);
        m_key.WriteDword("HTTPServerPort", static_cast<DWORD>(port));
        m_key.WriteString("HttpServerRoot", qm::ProgramFolder() + "HttpRoot");
        return port;
    }

    // Whether the web server at port answers the first camera's live picture, a JPEG picture.
    bool LivePictureServed(int port) const {
        const std::string live = (m_dir / "live.jpg").string();
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Doc$1/live.jpg";
        return RunTool({"curl", "-s", "-f", "-o", live, "--max-time", "5", url}).empty() &&
               RunTool({"identify", "-format", "%m", live}) == "JPEG";
    }

    qm::test::TempDir m_dir;
    CRegistry m_key{HKEY_CURRENT_USER};
};

TEST_F(ProgramRun, TheWebServerServesAReopenedCamerasLivePictureUntilSigtermEndsTheProgram) {
    const std::string camera = WriteTestPatternCamera();
    const int port = ServeOnTheWeb();
    m_key.WriteString("Open1", camera);

    Program program;
    EXPECT_TRUE(WaitFor([&] { return LivePictureServed(port); }, 60s));

    program.Signal(SIGTERM);
    const std::optional<int> status = program.WaitEnd(kEndAfterClose);
    ASSERT_TRUE(status.has_value()) << "SIGTERM closes the program";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(m_key.ReadString("Open1"), camera) << "the camera is reopened next time";
    BYTE placement[64];
    DWORD size = sizeof placement;
    EXPECT_TRUE(m_key.ReadBinary("Pos1", placement, size));
    EXPECT_EQ(size, 44u);
}

// None of the program's windows draws with GL: the toolkit is kept from loading the GL driver,
// half of the program's memory under a software renderer.
TEST_F(ProgramRun, ItsWindowsOpenWithoutTheGlDriver) {
    Program program;
    ASSERT_TRUE(
        WaitFor([&] { return qm::test::HasWindowTitled(program, "^About Quillmere$"); }, 60s));
    EXPECT_EQ(qm::test::MappedGlLibraries(program), "");
}

struct EarlySignalCase {
    const char* name;
    const char* window; // shown at the moment the signal comes
    bool password;
};

void PrintTo(const EarlySignalCase& c, std::ostream* out) {
    *out << c.name;
}

class EarlySignal : public ProgramRun, public testing::WithParamInterface<EarlySignalCase> {};

// A close signal while the start-up still shows its splash or asks for the program password
// ends the program cleanly within moments, and the camera is reopened next time.
TEST_P(EarlySignal, EndsTheProgramAtOnceAndKeepsTheCamera) {
    const std::string camera = WriteTestPatternCamera();
    m_key.WriteString("Open1", camera);
    if (GetParam().password) {
        m_key.WriteString("Password", "plain:Gate 7");
    }
    Program program;
    ASSERT_TRUE(
        WaitFor([&] { return qm::test::HasWindowTitled(program, GetParam().window); }, 60s));
    program.Signal(SIGTERM);
    const std::optional<int> status = program.WaitEnd(kEndAfterClose);
    ASSERT_TRUE(status.has_value()) << "the signal ends the program";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(m_key.ReadString("Open1"), camera);
    EXPECT_TRUE(std::filesystem::exists(camera));
}

INSTANTIATE_TEST_SUITE_P(Table, EarlySignal,
                         testing::Values(EarlySignalCase{"Splash", "^About Quillmere$", false},
                                         EarlySignalCase{"Password", "^Password$", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramRun, WithoutTrayALaterStartShowsTheHiddenFirstAndEndsAKilledFirstBlocksNothing) {
    m_key.WriteDword("DisableTaskbarIcon", 1);
    // "/a" with an empty start list: the first runs hidden, without a camera.
    Program first({"/a"});
    ASSERT_TRUE(WaitFor(
        [] { return std::filesystem::exists(CSingleInstance::DefaultFolder() / "socket"); }, 60s));

    // A request while the first still starts up is carried out once its frame has been hidden.
    Program second({"/a"});
    EXPECT_TRUE(second.WaitEnd(kStartAndEnd).has_value()) << "the second start hands over and ends";
    EXPECT_TRUE(WaitFor([&] { return MainWindowVisible(first); }, 60s)) << "the first shows itself";

    Program third({"/a", "/s"});
    EXPECT_TRUE(WaitFor([&] { return MainWindowVisible(third); }, kStartAndEnd))
        << "a visible first lets a second instance run";
    third.Kill();

    first.Kill();
    Program fourth({"/a"});
    EXPECT_TRUE(WaitFor(
        [] { return CSingleInstance::AskFirstToRestore(CSingleInstance::DefaultFolder(), 5000); },
        kStartAndEnd))
        << "the next start takes over the hand-over point";
}

// Without a tray a minimised frame hides, as it leaves the task bar; the next start brings it
// back, not minimised. Minimising takes a window manager: one of the test's own, on a display
// of its own.
TEST_F(ProgramRun, WithoutTrayAMinimisedFirstComesBackAtTheNextStart) {
    qm::test::PrivateDisplay display(true);
    ASSERT_TRUE(display.Ready());
    m_key.WriteDword("DisableTaskbarIcon", 1);
    m_key.WriteString("Open1", WriteTestPatternCamera());
    Program first;
    ASSERT_TRUE(WaitFor([&] { return MainWindowVisible(first); }, kStartAndEnd));
    // The frame may show before the start-up has ended, which shows it once more: a minimise
    // that came meanwhile is undone, and the user minimises again.
    ASSERT_TRUE(WaitFor(
        [&] {
            RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(first.Pid()),
                     "--name", "^Quillmere", "windowminimize", "%@"});
            return WaitFor([&] { return !MainWindowVisible(first); }, 5s);
        },
        kStartAndEnd));

    Program second;
    EXPECT_TRUE(second.WaitEnd(kStartAndEnd).has_value()) << "the second start hands over and ends";
    EXPECT_TRUE(WaitFor([&] { return MainWindowVisible(first); }, 60s)) << "the first shows itself";
}

// The notification area of a desktop: trayer, a panel that embeds tray icons and grows by each.
class TrayHost {
public:
    TrayHost() {
        m_pid = fork();
        if (m_pid == 0) {
            execlp("trayer", "trayer", "--edge", "top", "--align", "left", "--widthtype", "request",
                   "--height", "24", "--SetDockType", "false", "--transparent", "false", nullptr);
            _exit(127);
        }
    }
    ~TrayHost() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    // Its panel window, once it has one.
    std::string Panel() const {
        const std::string found = RunTool(
            {"xdotool", "search", "--all", "--pid", std::to_string(m_pid), "--name", "^panel$"});
        return found.substr(0, found.find('\n'));
    }
    // Whether a window of the program sits in the panel: the embedded icon.
    bool HoldsIconOf(const std::string& program) const {
        const std::string panel = Panel();
        return !panel.empty() &&
               RunTool({"xwininfo", "-tree", "-id", panel}).find("\"" + program + "\"") !=
                   std::string::npos;
    }
    int PanelWidth() const {
        const std::string panel = Panel();
        if (panel.empty()) {
            return 0;
        }
        const std::string shell = RunTool({"xdotool", "getwindowgeometry", "--shell", panel});
        const size_t at = shell.find("WIDTH=");
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + 6);
    }

private:
    pid_t m_pid = -1;
};

TEST_F(ProgramRun, UnderATrayHostTheIconEmbedsAndItsDoubleClickShowsTheHiddenFrame) {
    TrayHost tray;
    ASSERT_TRUE(WaitFor([&] { return !tray.Panel().empty(); }, 30s)) << "trayer runs";

    // "/a" with an empty start list: the frame starts hidden, reachable through the icon.
    Program program({"/a"});
    ASSERT_TRUE(WaitFor([&] { return tray.HoldsIconOf("quillmere"); }, 60s))
        << "the icon embeds in the panel";
    EXPECT_FALSE(MainWindowVisible(program));

    // The icon may embed before the program's event loop runs: a click then goes unheard, and
    // the user clicks again.
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string panel = tray.Panel();
            RunTool({"xdotool", "windowraise", panel});
            RunTool({"xdotool", "mousemove", "--window", panel,
                     std::to_string(tray.PanelWidth() / 2), "12", "click", "--repeat", "2",
                     "--delay", "80", "1"});
            return WaitFor([&] { return MainWindowVisible(program); }, 2s);
        },
        30s))
        << "a double click on the icon shows the frame";
}

// With a program password the start-up runs as without one: the camera and the web server
// answer while the password question waits, and the main window stays away until it is answered.
TEST_F(ProgramRun, WithAProgramPasswordTheCamerasAndTheWebServerRunBeforeAnyoneTypes) {
    m_key.WriteString("Open1", WriteTestPatternCamera());
    m_key.WriteString("Password", "plain:Gate 7");
    const int port = ServeOnTheWeb();

    Program program;
    EXPECT_TRUE(WaitFor([&] { return LivePictureServed(port); }, kStartAndEnd))
        << "the camera's picture on the web port";
    EXPECT_TRUE(WaitFor([&] { return qm::test::HasWindowTitled(program, "^Password$"); }, 60s))
        << "the restore at the start asks for the password";
    EXPECT_FALSE(MainWindowVisible(program)) << "nobody has typed it";

    program.Signal(SIGTERM);
    const std::optional<int> status = program.WaitEnd(kEndAfterClose);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

struct HandOverCase {
    const char* name;
    bool shown;
};

void PrintTo(const HandOverCase& c, std::ostream* out) {
    *out << c.name;
}

class HandOver : public ProgramRun, public testing::WithParamInterface<HandOverCase> {};

// A start naming a camera file while the program runs on the same settings hands the file over
// and ends with success: the running program opens it beside its own cameras and records both
// for the next start; no second program contends for them.
TEST_P(HandOver, ACameraFileGoesToTheRunningProgram) {
    const std::string door = WriteTestPatternCamera();
    const std::string cam3 = (m_dir / "Cam3.qlm").string();
    std::ofstream(cam3) << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n"
                        << "[Save Image]\nDirectory = " << (m_dir / "Images3").string() << "/\n";
    m_key.WriteString("Open1", door);
    std::vector<std::string> expected{door, cam3};
    std::optional<Program> first;
    if (GetParam().shown) {
        first.emplace();
        ASSERT_TRUE(WaitFor([&] { return MainWindowVisible(*first); }, kStartAndEnd));
    } else {
        // "/a" with an empty start list: the first runs hidden, without a camera and a tray.
        m_key.WriteDword("DisableTaskbarIcon", 1);
        first.emplace(std::vector<std::string>{"/a"});
        expected = {cam3};
    }
    ASSERT_TRUE(WaitFor(
        [] { return std::filesystem::exists(CSingleInstance::DefaultFolder() / "socket"); }, 60s));

    Program second({cam3});
    const std::optional<int> handed = second.WaitEnd(kStartAndEnd);
    ASSERT_TRUE(handed.has_value()) << "the second start hands the file over and ends";
    EXPECT_TRUE(WIFEXITED(*handed) && WEXITSTATUS(*handed) == 0)
        << "with success, as its work is done: status " << *handed;
    EXPECT_TRUE(WaitFor([&] { return MainWindowVisible(*first); }, 60s));

    // The hand-over's open comes before the close the signal asks.
    first->Signal(SIGTERM);
    ASSERT_TRUE(first->WaitEnd(kEndAfterClose).has_value());
    std::vector<std::string> reopened;
    for (int n = 1; n <= 3; ++n) {
        const std::string entry = m_key.ReadString("Open" + std::to_string(n));
        if (!entry.empty()) {
            reopened.push_back(entry);
        }
    }
    EXPECT_EQ(reopened, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HandOver,
                         testing::Values(HandOverCase{"Shown", true},
                                         HandOverCase{"HiddenWithoutTray", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program keeps ten recent files: the camera it opens comes first, and only the oldest of
// the ten it found goes.
TEST_F(ProgramRun, TenRecentFilesOutliveARun) {
    const std::string door = WriteTestPatternCamera();
    m_key.WriteString("Open1", door);
    std::vector<std::string> files;
    for (int n = 1; n <= 10; ++n) {
        files.push_back((m_dir / ("c" + std::to_string(n) + ".qlm")).string());
        qm::WriteProfileString("Recent File List", "File" + std::to_string(n), files.back());
    }
    Program program;
    ASSERT_TRUE(WaitFor([&] { return MainWindowVisible(program); }, kStartAndEnd));
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitEnd(kEndAfterClose).has_value());
    files.insert(files.begin(), door);
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(qm::GetProfileString("Recent File List", "File" + std::to_string(n)),
                  files[static_cast<size_t>(n - 1)]);
    }
    EXPECT_EQ(qm::GetProfileString("Recent File List", "File11"), "");
}

} // namespace
