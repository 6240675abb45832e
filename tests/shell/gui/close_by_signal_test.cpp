#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/registry_store.h"
#include "platform/string_table.h"
#include "shell/gui/close_rule.h"
#include "shell/single_instance.h"
#include "support/file_text.h"
#include "support/mail_judge.h"
#include "support/peer_process.h"
#include "support/program_process.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qm::test::ProgramProcess;
using qm::test::WaitFor;

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
// A close ends the program within seconds; the rest is room for a machine busy with other
// builds and tests, and for the sanitizers.
constexpr auto kCloseLimit = 10s;
// How long the program and its windows may take to come up on such a machine.
constexpr auto kShowLimit = 60s;
constexpr int kFewPictures = 3;
// Enough for a run of Create AVI to be under way for a good while.
constexpr int kManyPictures = 400;
// Enough for Create AVI to go to its file chooser without asking whether to go on.
constexpr int kPicturesWithoutQuestion = 10;
// A mark of mail still to go, for a JPEG picture, as the camera's pending work keeps it.
constexpr int kMailPendingJpeg = 0x0008 | 1 << 16;
// How long a save prompt that a signal met waits for an answer.
constexpr std::chrono::milliseconds kPromptBound(kUnwatchedSavePromptWaitMs);

std::string RunTool(const std::vector<std::string>& arguments) {
    return qm::RunChildProcess(arguments, "", 30s).output;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Geometry WindowGeometry(const std::string& window) {
    const std::string shell = RunTool({"xdotool", "getwindowgeometry", "--shell", window});
    auto value = [&](const std::string& name) {
        const size_t at = shell.find(name + "=");
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + name.size() + 1);
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// The program's visible windows titled like its main window (message boxes carry its title
// too), the main window first: the widest. xdotool's names match without case, so the tray
// icon's "quillmere" window is told apart by its title read back.
std::vector<std::string> WindowsTitledLikeTheProgram(const ProgramProcess& program) {
    std::vector<std::pair<int, std::string>> found;
    for (const std::string& window :
         Lines(RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                        std::to_string(program.Pid()), "--name", "^Quillmere$"}))) {
        if (RunTool({"xdotool", "getwindowname", window}) != "Quillmere\n") {
            continue;
        }
        found.emplace_back(WindowGeometry(window).width, window);
    }
    std::sort(found.rbegin(), found.rend());
    std::vector<std::string> windows;
    for (const auto& [width, window] : found) {
        windows.push_back(window);
    }
    return windows;
}

std::string WindowTitled(const ProgramProcess& program, const std::string& pattern) {
    const std::vector<std::string> windows =
        Lines(RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                       std::to_string(program.Pid()), "--name", pattern}));
    return windows.empty() ? std::string() : windows.front();
}

// Keys to a window of the program, as its user presses them; each a key name of xdotool.
void PressKeys(const std::string& window, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        RunTool({"xdotool", "key", "--window", window, key});
    }
}

// The program's main window, once it takes keys.
std::string MainWindow(const ProgramProcess& program) {
    std::string main;
    EXPECT_TRUE(WaitFor(
        [&] {
            if (qm::test::HasWindowTitled(program, "^About Quillmere$")) {
                return false;
            }
            const std::vector<std::string> windows = WindowsTitledLikeTheProgram(program);
            main = windows.empty() ? std::string() : windows.front();
            return !main.empty();
        },
        kShowLimit))
        << "the main window shows";
    return main;
}

// Presses keys in the main window until what they open shows (a key may come before the window
// takes keys): Escape takes down a menu left open.
bool OpenBy(const std::string& main, const std::vector<std::string>& keys,
            const std::function<bool()>& shown) {
    return WaitFor(
        [&] {
            PressKeys(main, keys);
            if (WaitFor(shown, 10s)) {
                return true;
            }
            PressKeys(main, {"Escape"});
            return false;
        },
        kShowLimit);
}

bool Shows(const ProgramProcess& program, const std::string& pattern) {
    return !WindowTitled(program, pattern).empty();
}

// The toolkit's file chooser takes typed text only in the window that has the keyboard.
// Replaces what the focused field of the window holds (a suggested name) by text.
void TypeInto(const std::string& window, const std::string& text) {
    RunTool({"xdotool", "windowfocus", "--sync", window});
    RunTool({"xdotool", "key", "ctrl+a"});
    RunTool({"xdotool", "type", "--delay", "20", text});
}

// Return, until what it should bring shows: the chooser may not have taken the typed name yet.
bool PressReturnUntil(const std::function<bool()>& shown) {
    return WaitFor(
        [&] {
            RunTool({"xdotool", "key", "Return"});
            return WaitFor(shown, 3s);
        },
        kShowLimit);
}

// Where an SMTP server of the test listens: a loopback address of its own, as the program's
// mail always goes to port 25, so that tests running beside it never meet it.
std::string PrivateLoopbackAddress() {
    std::random_device random;
    return "127." + std::to_string(54 + random() % 100) + "." + std::to_string(random() % 250 + 1) +
           "." + std::to_string(random() % 250 + 1);
}

// A mail server that takes the connection and never says a word.
class SilentMailServer {
public:
    explicit SilentMailServer(const std::string& host)
        : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(25);
        inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        m_listening =
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_listener, 4) == 0;
        m_error = errno;
    }
    ~SilentMailServer() {
        if (m_client >= 0) {
            close(m_client);
        }
        close(m_listener);
    }
    SilentMailServer(const SilentMailServer&) = delete;
    SilentMailServer& operator=(const SilentMailServer&) = delete;

    bool Listening() const { return m_listening; }
    int Error() const { return m_error; }
    // True once a client has connected; the connection is held open, silent.
    bool Connected() {
        if (m_client < 0) {
            m_client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return m_client >= 0;
    }

private:
    int m_listener;
    int m_client = -1;
    bool m_listening = false;
    int m_error = 0;
};

// Where a close signal comes.
enum class Fault {
    PageSetup,
    PrintDialog,
    NoticeBox,
    YesNoBox,
    CreateAviRunning,
    MailWait,
    ReplaceOverCreateAvi,
    ReplaceOverSaveAs
};

struct SignalCase {
    const char* name;
    Fault fault;
};

const SignalCase kFaults[] = {
    {"PageSetup", Fault::PageSetup},
    {"PrintDialog", Fault::PrintDialog},
    {"NoticeBox", Fault::NoticeBox},
    {"YesNoBox", Fault::YesNoBox},
    {"CreateAviRunning", Fault::CreateAviRunning},
    {"MailWait", Fault::MailWait},
    {"ReplaceOverCreateAvi", Fault::ReplaceOverCreateAvi},
    {"ReplaceOverSaveAs", Fault::ReplaceOverSaveAs},
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseBySignal : public testing::TestWithParam<std::tuple<SignalCase, int>> {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        // The desktop's program for a finished video is one that notes what it was asked.
        fs::create_directories(m_tools);
        const fs::path open = m_tools / "xdg-open";
        std::ofstream(open) << "#!/bin/sh\necho \"$@\" >> '" << m_opened.string() << "'\n";
        fs::permissions(open, fs::perms::owner_all);
        m_path = std::getenv("PATH");
        setenv("PATH", (m_tools.string() + ":" + m_path).c_str(), 1);
    }

    void TearDown() override { setenv("PATH", m_path.c_str(), 1); }

    Fault TheFault() const { return std::get<0>(GetParam()).fault; }
    int TheSignal() const { return std::get<1>(GetParam()); }

    // The camera, opened again at the start, with count pictures in its folder, which it keeps
    // however many they are; extra is more of its file.
    void WriteCamera(int count, const std::string& extra = {}) {
        fs::create_directories(m_images);
        std::ofstream(m_camera) << "[Capture Settings]\nDevice Name = Test Pattern\n"
                                << "SourceType = 1\n[Save Image]\nDirectory = " << m_images.string()
                                << "/\nSave Last Only Time Scheduled = 0\nDelFileBySize = 0\n"
                                << extra;
        const fs::path first = m_images / "ts_24-12-14_02-00-00.jpg";
        if (count > 0) {
            ASSERT_EQ(RunTool({"convert", "-size", "320x240", "plasma:fractal", first.string()}),
                      "");
        }
        for (int i = 1; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "ts_24-12-14_%02d-%02d-%02d.jpg", 2 + i / 3600,
                          i / 60 % 60, i % 60);
            fs::copy_file(first, m_images / name);
        }
        for (const auto& file : fs::directory_iterator(m_images)) {
            m_pictures[file.path()] = file.file_size();
        }
        m_key.WriteString("Open1", m_camera.string());
    }

    // The signal ends the program within the limit, cleanly.
    void ExpectCleanEnd(ProgramProcess& program) {
        program.Signal(TheSignal());
        const std::optional<int> status = program.WaitEnd(kCloseLimit);
        ASSERT_TRUE(status.has_value()) << "the signal ends the program in time";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "a clean end, without a sanitizer's report: status " << *status;
    }

    void ExpectCameraAndPicturesKept() {
        EXPECT_EQ(m_key.ReadString("Open1"), m_camera.string()) << "the camera opens next time";
        EXPECT_GT(fs::file_size(m_camera), 0u);
        for (const auto& [picture, size] : m_pictures) {
            EXPECT_TRUE(fs::exists(picture) && fs::file_size(picture) == size) << picture;
        }
    }

    qm::test::TempDir m_dir;
    CRegistry m_key{HKEY_CURRENT_USER};
    fs::path m_camera = m_dir / "Door.qlm";
    fs::path m_images = m_dir / "Images";
    fs::path m_tools = m_dir / "tools";
    fs::path m_opened = m_dir / "opened.txt";
    std::string m_path;
    std::map<fs::path, std::uintmax_t> m_pictures;
};

// {the toolkit's page setup and print dialogs, a notice, a question, a running Create AVI, the
// wait for a mail held by a silent server, the question whether to replace a file over Create
// AVI's and Save As's file choosers} x {SIGTERM, SIGINT}, sent to the program as a shutdown
// sends them: it ends within seconds, cleanly, and keeps the camera, its pictures and the mail
// still to go; a video cut short never takes its target's name; a file the question was about
// stays as it was.
TEST_P(CloseBySignal, EndsTheProgramWithinSecondsAndKeepsWhatIsQueued) {
    const Fault fault = TheFault();
    const int count = fault == Fault::CreateAviRunning       ? kManyPictures
                      : fault == Fault::ReplaceOverCreateAvi ? kPicturesWithoutQuestion
                      : fault == Fault::NoticeBox            ? 0
                                                             : kFewPictures;
    const std::string mailHost = PrivateLoopbackAddress();
    std::optional<SilentMailServer> silent;
    std::string extra;
    if (fault == Fault::MailWait) {
        silent.emplace(mailHost);
        if (!silent->Listening()) {
            GTEST_SKIP() << "port 25 of " << mailHost
                         << " cannot be taken here: " << std::strerror(silent->Error());
        }
        extra = "[Send Mail]\nEnable = 1\nSMTP = 1\nMailServer = " + mailHost +
                "\nMailAddresses = guard@example.com\nSender = cam@example.org\n"
                "Use Timeout = 0\nAttachImage = 1\n";
    }
    WriteCamera(count, extra);
    const fs::path held = m_images / "ts_24-12-14_02-00-00.jpg";
    if (fault == Fault::MailWait) {
        // A picture whose mail had not gone when the camera last closed goes at the start.
        std::ofstream(m_images / "Toto.txt")
            << "[Todo]\r\n"
            << held.filename().string() << " = " << kMailPendingJpeg << "\r\n";
    }

    const fs::path avi = m_dir / "Door.avi";
    const fs::path aviPart = m_dir / "Door.avi.part";
    if (fault == Fault::ReplaceOverCreateAvi) {
        std::ofstream(avi) << "an earlier video";
    }
    const std::string cameraFile = qm::test::ReadFile(m_camera);
    ProgramProcess program("quillmere");
    const std::string main = MainWindow(program);
    ASSERT_FALSE(main.empty());
    auto boxShown = [&] { return WindowsTitledLikeTheProgram(program).size() >= 2; };
    switch (fault) {
    case Fault::PageSetup:
        ASSERT_TRUE(OpenBy(main, {"alt+c", "r"}, [&] { return Shows(program, "^Page Setup$"); }));
        break;
    case Fault::PrintDialog:
        ASSERT_TRUE(OpenBy(main, {"ctrl+p"}, [&] { return Shows(program, "^Print$"); }));
        break;
    case Fault::NoticeBox:
        // Create AVI with nothing chosen tells how to choose, with OK only.
        ASSERT_TRUE(OpenBy(main, {"alt+e", "v"}, boxShown));
        break;
    case Fault::YesNoBox:
        // With only a few pictures, Create AVI asks whether to go on.
        ASSERT_TRUE(OpenBy(main, {"ctrl+a", "alt+e", "v"}, boxShown));
        break;
    case Fault::CreateAviRunning: {
        ASSERT_TRUE(OpenBy(main, {"ctrl+a", "alt+e", "v"}, [&] {
            return Shows(program, "^Create AVI$");
        })) << "the file chooser";
        const std::string chooser = WindowTitled(program, "^Create AVI$");
        TypeInto(chooser, avi.string());
        // The chooser and the run's dialog share their title; the run starts with the stored
        // compression, or the default one, without asking.
        std::string dialog;
        ASSERT_TRUE(PressReturnUntil([&] {
            dialog = WindowTitled(program, "^Create AVI$");
            return !dialog.empty() && dialog != chooser;
        }));
        EXPECT_FALSE(Shows(program, "^Video Compression$"));
        RunTool({"xdotool", "windowfocus", "--sync", dialog});
        RunTool({"xdotool", "key", "alt+s"});
        std::error_code error;
        ASSERT_TRUE(WaitFor([&] { return fs::file_size(aviPart, error) > 200'000; }, kShowLimit))
            << "the run writes";
        break;
    }
    case Fault::MailWait:
        ASSERT_TRUE(WaitFor([&] { return silent->Connected(); }, kShowLimit))
            << "the mail waits for the server's greeting";
        break;
    case Fault::ReplaceOverCreateAvi:
    case Fault::ReplaceOverSaveAs: {
        const bool createAvi = fault == Fault::ReplaceOverCreateAvi;
        const std::string title = createAvi ? "^Create AVI$" : "^Save As$";
        ASSERT_TRUE(OpenBy(main,
                           createAvi ? std::vector<std::string>{"ctrl+a", "alt+e", "v"}
                                     : std::vector<std::string>{"alt+c", "a"},
                           [&] { return Shows(program, title); }))
            << "the file chooser";
        TypeInto(WindowTitled(program, title), (createAvi ? avi : m_camera).string());
        ASSERT_TRUE(PressReturnUntil(boxShown)) << "the question whether to replace the file";
        if (const char* folder = std::getenv("QM_SCREENSHOT_DIR")) {
            RunTool({"import", "-window", "root",
                     std::string(folder) + "/replace_over_" + (createAvi ? "avi" : "save_as") +
                         ".png"});
        }
        break;
    }
    }

    ExpectCleanEnd(program);
    ExpectCameraAndPicturesKept();
    EXPECT_EQ(qm::test::ReadFile(m_camera), cameraFile);
    if (fault == Fault::ReplaceOverCreateAvi) {
        EXPECT_EQ(qm::test::ReadFile(avi), "an earlier video");
    }
    if (fault == Fault::CreateAviRunning) {
        EXPECT_FALSE(fs::exists(avi)) << "a run cut short never takes the target's name";
        EXPECT_FALSE(fs::exists(aviPart)) << "nor is it left behind";
    }
    EXPECT_FALSE(fs::exists(m_opened)) << "nothing was opened in another program";

    if (fault == Fault::MailWait) {
        EXPECT_NE(qm::test::ReadFile(m_images / "Toto.txt").find(held.filename().string()),
                  std::string::npos)
            << "the mail stays queued";
        silent.reset();
        qm::test::TempDir out;
        qm::test::PeerProcess peer(
            {"/usr/bin/env", "SMTP_PEER_ADDRESS=" + mailHost + ":25", "/usr/bin/python3",
             (qm::test::SourceDir() / "tests/netservices/smtp_peer.py").string(),
             out.Path().string()});
        ASSERT_EQ(peer.Port(), 25);
        ProgramProcess next("quillmere");
        ASSERT_TRUE(WaitFor([&] { return fs::exists(out.Path() / "mail1.eml"); }, kShowLimit))
            << "the mail goes at the next start";
        const qm::test::JudgedMail judged =
            qm::test::JudgeMail(qm::test::ReadFile(out.Path() / "mail1.eml"));
        ASSERT_TRUE(judged.parsed) << judged.complaint;
        ASSERT_EQ(judged.parts.size(), 2u);
        EXPECT_EQ(fs::path(judged.parts[1].fileName).stem(), held.stem());
        ExpectCleanEnd(next);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CloseBySignal,
                         testing::Combine(testing::ValuesIn(kFaults),
                                          testing::Values(SIGTERM, SIGINT)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SIGTERM ? "_Sigterm" : "_Sigint");
                         });

// Where the camera whose changes a close meets comes from.
enum class Made { OpenedCamera, FreshProfile, NewCamera };
// How the close is asked: with one signal the save prompt waits for an answer in vain; a second
// signal ends that wait at once.
enum class Signals { Sigterm, Sigint, Two };

struct ChangesCase {
    const char* name;
    Made made;
    bool confirmed; // the camera sheet's OK, which marks the camera changed
    Signals signals;
    bool masked = false; // the camera has a motion mask
    // Yes at the prompt, and in the Save As chooser the name of a file that exists: the question
    // whether to replace it is left unanswered.
    bool savingOverAFile = false;
};

const ChangesCase kChanges[] = {
    {"OpenedCameraChanged_Sigterm", Made::OpenedCamera, true, Signals::Sigterm},
    {"MaskedCameraChanged_Sigterm", Made::OpenedCamera, true, Signals::Sigterm, true},
    {"OpenedCameraChanged_TwoSignals", Made::OpenedCamera, true, Signals::Two},
    {"FreshProfileChanged_TwoSignals", Made::FreshProfile, true, Signals::Two},
    {"FreshProfileAsMade_Sigint", Made::FreshProfile, false, Signals::Sigint},
    {"NewCameraAsMade_Sigterm", Made::NewCamera, false, Signals::Sigterm},
    {"FreshProfileSavedOverAFile_Sigterm", Made::FreshProfile, true, Signals::Sigterm, false, true},
    {"FreshProfileSavedOverAFile_TwoSignals", Made::FreshProfile, true, Signals::Two, false, true},
};

void PrintTo(const ChangesCase& c, std::ostream* out) {
    *out << c.name;
}

// A camera whose changes a close meets, and what such a close leaves.
class ChangedCamera : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
    }

    // The camera file the program opens again at its start; its text.
    std::string WriteCamera() {
        std::ofstream(m_camera) << "[Capture Settings]\nDevice Name = Test Pattern\n"
                                << "SourceType = 1\n[Save Image]\nDirectory = "
                                << (m_dir / "Images").string() << "/\n";
        m_key.WriteString("Open1", m_camera.string());
        return qm::test::ReadFile(m_camera);
    }

    // The camera sheet: the widest window so titled, as the source list drops down in one of
    // its own; empty while none shows.
    static std::string Sheet(const ProgramProcess& program) {
        std::string sheet;
        int widest = 0;
        for (const std::string& window :
             Lines(RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                            std::to_string(program.Pid()), "--name", "^Settings$"}))) {
            const int width = WindowGeometry(window).width;
            if (width > widest) {
                widest = width;
                sheet = window;
            }
        }
        return sheet;
    }

    // A click on the sheet's OK, at its lower right, which marks the camera changed; the first
    // click may only take down the source list.
    static bool ConfirmSheet(const ProgramProcess& program) {
        return WaitFor(
            [&] {
                const std::string sheet = Sheet(program);
                if (sheet.empty()) {
                    return true;
                }
                const Geometry at = WindowGeometry(sheet);
                RunTool({"xdotool", "mousemove", std::to_string(at.x + at.width - 60),
                         std::to_string(at.y + at.height - 24), "click", "1"});
                return WaitFor([&] { return Sheet(program).empty(); }, 3s);
            },
            kShowLimit);
    }

    // The save prompt: a window titled like the program beside the main window.
    static std::string SavePrompt(const ProgramProcess& program) {
        const std::vector<std::string> windows = WindowsTitledLikeTheProgram(program);
        return windows.size() >= 2 ? windows[1] : std::string();
    }

    // Every file of the settings folder and of the test's folder whose name marks a copy.
    std::vector<fs::path> RecoveryCopies() const {
        std::vector<fs::path> copies;
        for (const fs::path& folder : {m_settings, m_dir.Path()}) {
            std::error_code error;
            for (const auto& file : fs::directory_iterator(folder, error)) {
                if (file.path().filename().string().find("(recovered") != std::string::npos) {
                    copies.push_back(file.path());
                }
            }
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    static std::string ErrorLogText() {
        const fs::path log = qm::ProgramFolder() + "QLM_Err.log";
        std::error_code error;
        std::string text;
        for (const fs::path& file : {fs::path(log.string() + ".1"), log}) {
            if (fs::exists(file, error)) {
                text += qm::test::ReadFile(file);
            }
        }
        return text;
    }

    qm::test::TempDir m_dir;
    CRegistry m_key{HKEY_CURRENT_USER};
    fs::path m_camera = m_dir / "Door.qlm";
    fs::path m_settings = qm::RegistryStore::FilePath(qm::RegistryRoot::CurrentUser).parent_path();
};

class CloseBySignalWithChanges : public ChangedCamera,
                                 public testing::WithParamInterface<ChangesCase> {};

// {a camera file changed in its sheet, with a mask or without, the camera a first start makes
// itself, changed or as it was made, or saved at the prompt over a file, a new camera as made} x
// {SIGTERM, SIGINT, two signals}: the program ends within the prompt's bound; a changed camera's
// file, and the file it was to be saved over, stay as they were and its changes are kept in a
// copy the next start tells of, with the camera's mask beside it; a camera as it was made closes
// without a question.
TEST_P(CloseBySignalWithChanges, EndsWithinTheBoundAndKeepsTheChangesInACopy) {
    const ChangesCase& c = GetParam();
    std::string original;
    if (c.made != Made::FreshProfile) {
        original = WriteCamera();
    } else if (c.savingOverAFile) {
        std::ofstream(m_camera) << "an earlier camera";
        original = qm::test::ReadFile(m_camera);
    }
    const fs::path mask = m_dir / "DoorMask.bmp";
    if (c.masked) {
        ASSERT_EQ(
            RunTool({"convert", "-size", "320x240", "xc:white", "-fill", "rgb(0,36,255)", "-draw",
                     "rectangle 40,30 71,61", "-type", "TrueColor", "BMP3:" + mask.string()}),
            "");
    }

    ProgramProcess program("quillmere");
    const std::string main = MainWindow(program);
    ASSERT_FALSE(main.empty());
    auto sheetShown = [&] { return !Sheet(program).empty(); };
    if (c.made == Made::OpenedCamera) {
        ASSERT_TRUE(OpenBy(main, {"alt+c", "t"}, sheetShown)) << "the camera sheet";
    } else if (c.made == Made::NewCamera) {
        ASSERT_TRUE(OpenBy(main, {"ctrl+n"}, sheetShown)) << "a new camera's sheet";
    } else {
        ASSERT_TRUE(WaitFor(sheetShown, kShowLimit)) << "the made camera's sheet";
    }
    if (c.confirmed) {
        ASSERT_TRUE(ConfirmSheet(program)) << "the sheet's OK";
    }

    const int signal = c.signals == Signals::Sigint ? SIGINT : SIGTERM;
    program.Signal(signal);
    auto promptShown = [&] { return !SavePrompt(program).empty(); };
    if (c.savingOverAFile) {
        ASSERT_TRUE(WaitFor(promptShown, kShowLimit)) << "the save prompt";
        RunTool({"xdotool", "windowfocus", "--sync", SavePrompt(program)});
        RunTool({"xdotool", "key", "alt+y"});
        ASSERT_TRUE(WaitFor([&] { return Shows(program, "^Save As$"); }, kShowLimit))
            << "Yes asks where to save";
        TypeInto(WindowTitled(program, "^Save As$"), m_camera.string());
        ASSERT_TRUE(PressReturnUntil(promptShown)) << "the question whether to replace the file";
    }
    if (c.signals == Signals::Two) {
        ASSERT_TRUE(WaitFor(promptShown, kShowLimit)) << "the save prompt";
        program.Signal(signal);
    }
    const auto bound =
        c.confirmed && c.signals != Signals::Two ? kCloseLimit + kPromptBound : kCloseLimit;
    const std::optional<int> status = program.WaitEnd(bound);
    ASSERT_TRUE(status.has_value()) << "the program ends within the bound";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

    if (!original.empty()) {
        EXPECT_EQ(qm::test::ReadFile(m_camera), original) << "the camera file stays as it was";
    }
    const std::vector<fs::path> copies = RecoveryCopies();
    if (!c.confirmed) {
        EXPECT_TRUE(copies.empty()) << "nothing to keep: " << testing::PrintToString(copies);
        return;
    }
    const fs::path expected = c.made == Made::OpenedCamera
                                  ? m_dir / "Door (recovered).qlm"
                                  : m_settings / "unnamed1 (recovered).qlm";
    const fs::path expectedMask = m_dir / "Door (recovered)Mask.bmp";
    const std::vector<fs::path> made =
        c.masked ? std::vector<fs::path>{expected, expectedMask} : std::vector<fs::path>{expected};
    ASSERT_EQ(copies, made);
    if (c.masked) {
        const qm::ChildOutcome compared = qm::RunChildProcess(
            {"compare", "-metric", "AE", mask.string(), expectedMask.string(), "null:"}, "", 30s);
        EXPECT_TRUE(compared.ExitedWith(0))
            << "the copy opens with the camera's mask; pixels that differ: " << compared.errors;
    }
    const std::string kept = qm::test::ReadFile(expected);
    EXPECT_NE(kept.find("Device Name = "), std::string::npos) << kept;
    if (c.made == Made::OpenedCamera) {
        EXPECT_NE(kept.find("Directory = " + (m_dir / "Images").string()), std::string::npos)
            << kept;
    }

    ProgramProcess next("quillmere");
    EXPECT_TRUE(WaitFor([&] { return ErrorLogText().find(expected.string()) != std::string::npos; },
                        kShowLimit))
        << "the next start tells where the changes are";
    EXPECT_TRUE(WaitFor([&] { return Shows(next, "^Notices$"); }, kShowLimit));
    next.Signal(SIGTERM);
    next.Signal(SIGTERM);
    EXPECT_TRUE(next.WaitEnd(kCloseLimit + kPromptBound).has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, CloseBySignalWithChanges, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// What comes after a signal's close whose save prompt the person at the screen cancelled.
enum class After {
    Exit,
    StartWithAFile,
    StartWithAFileWhileAsking,
    StartWithAFileThenNo,
    SecondSignal
};

struct CancelCase {
    const char* name;
    After after;
};

const CancelCase kCancels[] = {
    {"Exit", After::Exit},
    {"StartWithAFile", After::StartWithAFile},
    {"StartWithAFileWhileAsking", After::StartWithAFileWhileAsking},
    {"StartWithAFileThenNo", After::StartWithAFileThenNo},
    {"SecondSignal", After::SecondSignal},
};

void PrintTo(const CancelCase& c, std::ostream* out) {
    *out << c.name;
}

class CancelledClose : public ChangedCamera, public testing::WithParamInterface<CancelCase> {};

// A changed camera, SIGTERM, Cancel at "Do you want to save changes…?": the program stays as it
// was before the signal. {Exit asks again and waits for its answer past the signal's bound, a
// later start hands its camera file over and ends with success, a second signal waits its own
// bound before it keeps the changes in a copy, a later start while the next signal's prompt is open
// waits and hands its file over once that prompt is cancelled too, or becomes the program with
// its file once No there ended the first}.
TEST_P(CancelledClose, LeavesTheProgramAsItWas) {
    const After after = GetParam().after;
    const std::string original = WriteCamera();
    ProgramProcess program("quillmere");
    const std::string main = MainWindow(program);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(OpenBy(main, {"alt+c", "t"}, [&] { return !Sheet(program).empty(); }))
        << "the camera sheet";
    ASSERT_TRUE(ConfirmSheet(program)) << "the sheet's OK";

    const auto signalled = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    auto promptShown = [&] { return !SavePrompt(program).empty(); };
    auto cancelPrompt = [&] {
        return WaitFor(
            [&] {
                const std::string prompt = SavePrompt(program);
                if (prompt.empty()) {
                    return true;
                }
                RunTool({"xdotool", "windowfocus", "--sync", prompt});
                RunTool({"xdotool", "key", "Escape"});
                return WaitFor([&] { return !promptShown(); }, 3s);
            },
            kShowLimit);
    };
    ASSERT_TRUE(WaitFor(promptShown, kShowLimit)) << "the save prompt";
    ASSERT_TRUE(cancelPrompt()) << "Cancel";
    ASSERT_FALSE(program.WaitEnd(2s).has_value()) << "the program stays";

    switch (after) {
    case After::Exit: {
        // The keyboard went with the prompt: the person comes back to the main window.
        RunTool({"xdotool", "windowfocus", "--sync", main});
        ASSERT_TRUE(OpenBy(main, {"alt+c", "x"}, promptShown)) << "Exit asks again";
        // Past the bound of the cancelled signal's prompt, this one still waits for its answer.
        std::this_thread::sleep_until(signalled + kPromptBound + 5s);
        const std::string prompt = SavePrompt(program);
        ASSERT_FALSE(prompt.empty()) << "the prompt waits for the person";
        RunTool({"xdotool", "windowfocus", "--sync", prompt});
        RunTool({"xdotool", "key", "alt+n"});
        const std::optional<int> status = program.WaitEnd(kCloseLimit);
        ASSERT_TRUE(status.has_value()) << "No ends the program";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        EXPECT_EQ(qm::test::ReadFile(m_camera), original) << "the changes were not wanted";
        EXPECT_TRUE(RecoveryCopies().empty()) << "the person answered";
        return;
    }
    case After::StartWithAFile:
    case After::StartWithAFileWhileAsking:
    case After::StartWithAFileThenNo: {
        const fs::path cam3 = m_dir / "Cam3.qlm";
        std::ofstream(cam3) << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n"
                            << "[Save Image]\nDirectory = " << (m_dir / "Images3").string()
                            << "/\n";
        const bool whileAsking = after != After::StartWithAFile;
        if (whileAsking) {
            program.Signal(SIGTERM);
            ASSERT_TRUE(WaitFor(promptShown, kShowLimit)) << "the next signal's save prompt";
        }
        ProgramProcess second("quillmere", {cam3.string()});
        if (whileAsking) {
            ASSERT_FALSE(second.WaitEnd(3s).has_value()) << "the later start waits for the close";
        }
        if (after == After::StartWithAFileThenNo) {
            const std::string prompt = SavePrompt(program);
            ASSERT_FALSE(prompt.empty());
            RunTool({"xdotool", "windowfocus", "--sync", prompt});
            RunTool({"xdotool", "key", "alt+n"});
            ASSERT_TRUE(program.WaitEnd(kCloseLimit).has_value()) << "No ends the program";
            ASSERT_FALSE(MainWindow(second).empty()) << "the later start becomes the program";
            CSingleInstance third;
            EXPECT_FALSE(third.BecomeFirst([] { return false; })) << "and holds its place";
            second.Signal(SIGTERM);
            ASSERT_TRUE(second.WaitEnd(kCloseLimit).has_value());
            const std::vector<std::string> opened = {m_key.ReadString("Open1"),
                                                     m_key.ReadString("Open2")};
            EXPECT_NE(std::ranges::find(opened, cam3.string()), opened.end())
                << "it opened its file: " << testing::PrintToString(opened);
            return;
        }
        if (whileAsking) {
            ASSERT_TRUE(cancelPrompt()) << "Cancel again";
        }
        const std::optional<int> handed = second.WaitEnd(kShowLimit);
        ASSERT_TRUE(handed.has_value()) << "the later start hands its file over and ends";
        EXPECT_TRUE(WIFEXITED(*handed) && WEXITSTATUS(*handed) == 0) << "status " << *handed;
        // The camera opens where it was handed: the close records it with the other.
        program.Signal(SIGTERM);
        ASSERT_TRUE(WaitFor(promptShown, kShowLimit)) << "the save prompt";
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.WaitEnd(kCloseLimit).has_value());
        EXPECT_EQ(m_key.ReadString("Open1"), m_camera.string());
        EXPECT_EQ(m_key.ReadString("Open2"), cam3.string());
        return;
    }
    case After::SecondSignal: {
        const auto again = std::chrono::steady_clock::now();
        program.Signal(SIGTERM);
        const std::optional<int> status = program.WaitEnd(kPromptBound + kCloseLimit);
        ASSERT_TRUE(status.has_value()) << "the program ends within the bound";
        EXPECT_GE(std::chrono::steady_clock::now() - again, kPromptBound)
            << "the prompt waited as long as for a first signal";
        EXPECT_EQ(qm::test::ReadFile(m_camera), original) << "the camera file stays as it was";
        EXPECT_EQ(RecoveryCopies(), std::vector<fs::path>{m_dir / "Door (recovered).qlm"});
        return;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CancelledClose, testing::ValuesIn(kCancels),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
