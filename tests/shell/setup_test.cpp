/*
 * Drives InstallProgram, UninstallProgram and StartSelfRemoval against fresh home, config, data
 * and temporary folders, which are chosen through environment variables. Registry values are kept
 * through the CRegistry layer. Before each test the fixture points those variables at its own
 * folders and creates the autostart and applications folders. MakeProgramFolder then builds a
 * program folder with an executable program and viewer plus a few installed files. The tests
 * compare registry values, menu entries and folder listings taken before and after each call.
 */
#include "engine/app_services.h"
#include "platform/child_process.h"
#include "platform/desktop_entry.h"
#include "platform/document_type.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/xdg_folders.h"
#include "shell/setup.h"
#include "support/file_text.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Per-user key that uninstall must delete, along with the HKEY_LOCAL_MACHINE entry under
// kUninstallKey.
const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
const std::string kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmere";

void Touch(const fs::path& file) {
    // Parent folders are made first, so nested names such as HttpRoot/Doc$/live.htm need no
    // separate setup.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Every file and folder below root, except the settings store, which the test asks directly.
std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // Paths are relative to root, so the listings from two different homes or folders can be
        // compared as sets.
        std::string relative = fs::relative(it->path(), root).string();
        // An entry is skipped only when its path holds both "quillmere" and ".settings". Every
        // other file and folder, at any depth, goes into the set.
        if (relative.find("quillmere") == std::string::npos ||
            relative.find(".settings") == std::string::npos) {
            entries.insert(relative);
        }
    }
    return entries;
}

class Setup : public testing::Test {
protected:
    void SetUp() override {
        // These are set first, so AutostartFolder and ApplicationsFolder are only asked after HOME
        // and the XDG folders point at m_home.
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / ".local/share").c_str(), 1);
        // Self-removal's script lands under TMPDIR; pointing it at m_temporary lets that test
        // check the folder ends up empty.
        setenv("TMPDIR", m_temporary.Path().c_str(), 1);
        // The folders every desktop user has.
        fs::create_directories(m_home / ".config/quillmere");
        fs::create_directories(qm::AutostartFolder());
        fs::create_directories(qm::ApplicationsFolder());
        qm::SetProfileKey(kProgramKey);
    }

    // Only TMPDIR is unset; the next SetUp overwrites HOME and the XDG variables, since setenv is
    // called with overwrite set.
    void TearDown() override { unsetenv("TMPDIR"); }

    // An installed program folder: the program, the viewer and some of the installed files.
    SetupLocation MakeProgramFolder(const std::string& name) {
        fs::path folder = m_programs / name;
        // The list mixes the two programs with files the tests expect install or uninstall to keep
        // or remove, such as the top-level manual folder.
        for (const char* file : {"Quillmere", "HttpRoot/Orlendis", "Default.qm", "readme.txt",
                                 "HttpRoot/Index.htm", "HttpRoot/manual/qlm.htm",
                                 "HttpRoot/Doc$/live.htm", "strings/shell.txt", "manual/old.htm"}) {
            Touch(folder / file);
        }
        // Only the program and the viewer get the owner execute bit; everything else stays a plain
        // file.
        fs::permissions(folder / "Quillmere", fs::perms::owner_exec, fs::perm_options::add);
        fs::permissions(folder / "HttpRoot/Orlendis", fs::perms::owner_exec, fs::perm_options::add);
        // programFolder ends in a slash, so tests append names by plain string concatenation, as
        // in programFolder + "manual".
        return {folder.string() + "/", (folder / "Quillmere").string()};
    }

    // The program's own subfolder of the applications folder, where install writes its .desktop
    // entries.
    fs::path Menu() const { return qm::ApplicationsFolder() / "Quillmere"; }

    qm::test::TempDir m_home;
    qm::test::TempDir m_programs;
    qm::test::TempDir m_temporary;
};

TEST_F(Setup, InstallWritesTheUninstallEntryAndMenuEntriesOnce) {
    SetupLocation location = MakeProgramFolder("Quillmere 1");
    bool regUpdated = false;
    // The callback only sets a flag, which shows that InstallProgram calls it at least once; later
    // installs pass an empty callback.
    InstallProgram(location, "Quillmere", [&] { regUpdated = true; });
    EXPECT_TRUE(regUpdated);

    CRegistry uninstall(kUninstallKey, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(uninstall.ReadString("DisplayName"), "Quillmere");
    // The uninstall command is the program file followed by a space and /deinstall.
    EXPECT_EQ(uninstall.ReadString("UninstallString"), location.programFile + " /deinstall");
    EXPECT_EQ(CRegistry(kProgramKey, HKEY_CURRENT_USER).ReadString("SetupPath"),
              location.programFolder);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(Menu())) {
        entries.insert(entry.path().filename().string());
    }
    // Exactly four entries: the program, the viewer, the online help and the readme.
    EXPECT_EQ(entries, (std::set<std::string>{"Quillmere.desktop", "Orlendis.desktop",
                                              "Online Help.desktop", "Readme.desktop"}));
    // The desktop offers the programs for their files, and the entries pass its validator.
    EXPECT_NE(qm::test::ReadFile(Menu() / "Quillmere.desktop")
                  .find("Exec=\"" + location.programFile + "\" %f\n"),
              std::string::npos);
    // Each entry must declare its MIME type, then pass desktop-file-validate with exit code 0 and
    // nothing printed on either stream. A warning alone fails the check.
    for (const auto& [entry, type] :
         {std::pair{"Quillmere.desktop", "application/x-quillmere-camera"},
          std::pair{"Orlendis.desktop", qm::kViewerMimeType}}) {
        const std::string text = qm::test::ReadFile(Menu() / entry);
        EXPECT_NE(text.find(std::string("\nMimeType=") + type + ";\n"), std::string::npos) << text;
        const qm::ChildOutcome outcome = qm::RunChildProcess(
            {"desktop-file-validate", (Menu() / entry).string()}, "", std::chrono::seconds(30));
        EXPECT_TRUE(outcome.ExitedWith(0) && outcome.output + outcome.errors == "")
            << entry << ": " << outcome.output << outcome.errors;
    }
    // The top-level manual folder that MakeProgramFolder created is gone after install.
    EXPECT_FALSE(fs::exists(location.programFolder + "manual"));
    // update-mime-database read the package into the desktop's glob list.
    EXPECT_NE(qm::test::ReadFile(qm::XdgDataHome() / "mime/globs2")
                  .find("application/x-quillmere-camera:*.qlm"),
              std::string::npos);

    // One menu entry is deleted and DisplayName is spoiled before a second install into the same
    // folder. This shows a repeat install rewrites the registry but recreates no menu entries.
    fs::remove(Menu() / "Readme.desktop");
    uninstall.WriteString("DisplayName", "stale");
    InstallProgram(location, "Quillmere", {});
    EXPECT_FALSE(fs::exists(Menu() / "Readme.desktop")) << "same folder: no new menu entries";
    EXPECT_EQ(uninstall.ReadString("DisplayName"), "Quillmere");

    // An install from a different folder rewrites the program's menu entry to name the new program
    // file.
    SetupLocation moved = MakeProgramFolder("Moved");
    InstallProgram(moved, "Quillmere", {});
    EXPECT_NE(qm::test::ReadFile(Menu() / "Quillmere.desktop").find(moved.programFile),
              std::string::npos);
}

// What an older version left behind goes: its uninstall entry, its autostart value and its
// manual folders; other entries and values stay.
TEST_F(Setup, InstallClearsTheOldVersionsLeftovers) {
    const std::string oldUninstall =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brannock";
    const std::string runKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    CRegistry machine(HKEY_LOCAL_MACHINE);
    // The old uninstall key gets values and a nested subkey, so the checks at 251 and 252 prove
    // the whole tree goes, not just its values.
    machine.WriteSubKeyString("DisplayName", "Brannock", oldUninstall);
    machine.WriteSubKeyString("UninstallString", "C:\\Brannock\\Brannock.exe /deinstall",
                              oldUninstall);
    machine.WriteSubKeyString("Sub", "kept?", oldUninstall + "\\Deeper");
    // A sibling uninstall entry that must survive untouched.
    machine.WriteSubKeyString("DisplayName", "Other",
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other");
    // Of the two values in the run key, only the old program's is removed; Mixer stays.
    machine.WriteSubKeyString("BRANNOCK", "C:\\Brannock\\Brannock.exe", runKey);
    machine.WriteSubKeyString("Mixer", "mixer.exe", runKey);
    SetupLocation location = MakeProgramFolder("Quillmere 1");
    // Each language folder holds a page, so removal has to take folders together with their
    // contents.
    for (const char* folder :
         {"manual.fra", "root.fra", "manual.deu", "manual.ptb", "manual.esp"}) {
        Touch(fs::path(location.programFolder) / folder / "page.htm");
    }

    InstallProgram(location, "Quillmere", {});

    // Open returns non-zero when the key cannot be opened, so neither the key nor its subkey is
    // left.
    EXPECT_NE(CRegistry(HKEY_LOCAL_MACHINE).Open(oldUninstall), 0);
    EXPECT_NE(CRegistry(HKEY_LOCAL_MACHINE).Open(oldUninstall + "\\Deeper"), 0);
    EXPECT_EQ(CRegistry("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
                        HKEY_LOCAL_MACHINE)
                  .ReadString("DisplayName"),
              "Other");
    CRegistry run(runKey, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(run.ReadString("BRANNOCK"), "");
    EXPECT_EQ(run.ReadString("Mixer"), "mixer.exe");
    for (const char* folder :
         {"manual.fra", "root.fra", "manual.deu", "manual.ptb", "manual.esp"}) {
        EXPECT_FALSE(fs::exists(location.programFolder + folder)) << folder;
    }
    // The manual inside HttpRoot is kept; only the top-level language folders go.
    EXPECT_TRUE(fs::exists(location.programFolder + "HttpRoot/manual/qlm.htm"));
}

TEST_F(Setup, UninstallRemovesWhatInstallMadeAndKeepsTheUsersFiles) {
    SetupLocation location = MakeProgramFolder("Quillmere");
    fs::path folder = location.programFolder;
    // Home is listed before install, so matching the listing after uninstall proves every file or
    // folder that install and the later steps made there is gone.
    std::set<std::string> homeBefore = Listing(m_home.Path());
    // A value under the viewer's key, which uninstall removes as a whole, and one under an
    // unrelated key, which must stay.
    CRegistry(HKEY_CURRENT_USER).WriteSubKeyString("Server", "cam", "SOFTWARE\\Merrowin\\Orlendis");
    CRegistry(HKEY_CURRENT_USER).WriteSubKeyString("Other", "kept", "SOFTWARE\\Other");

    InstallProgram(location, "Quillmere", {});
    // The viewer's document type and a startup shortcut are added outside InstallProgram, and
    // uninstall must still remove both.
    qm::RegisterDocumentType({qm::kViewerMimeType, qm::kViewerMimePackage, "Orlendis", ".olv"});
    CAppServices::UpdateShortcut("Startup", "Quillmere", location.programFile, "/a");
    // Files made inside the program folder after install, each of which must survive uninstall.
    Touch(folder / "Garden.qlm");
    Touch(folder / "QLM_Err.log");
    Touch(folder / "Images/Mot_26-12-14.jpg");
    Touch(folder / "HttpRoot/Doc$/user.htm");
    fs::path outside = m_programs / "outside.txt";
    Touch(outside);
    // A link inside an installed folder pointing outside it: the link goes with the folder, but
    // its target must stay (checked at 298).
    fs::create_symlink(outside, folder / "strings/link");
    // Install must have changed home; otherwise the equality after uninstall would prove nothing.
    ASSERT_NE(Listing(m_home.Path()), homeBefore);

    UninstallProgram(location, "Quillmere");
    EXPECT_EQ(Listing(m_home.Path()), homeBefore);
    EXPECT_EQ(CRegistry(kUninstallKey, HKEY_LOCAL_MACHINE).Open(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CRegistry(kProgramKey, HKEY_CURRENT_USER).Open(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CRegistry("SOFTWARE\\Merrowin\\Orlendis", HKEY_CURRENT_USER).Open(),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CRegistry("SOFTWARE\\Other", HKEY_CURRENT_USER).ReadString("Other"), "kept");

    // What stays is the user's files with their folders, and the program file, which goes only
    // once the program has ended.
    EXPECT_EQ(Listing(folder),
              (std::set<std::string>{"Garden.qlm", "QLM_Err.log", "Images",
                                     "Images/Mot_26-12-14.jpg", "HttpRoot", "HttpRoot/Doc$",
                                     "HttpRoot/Doc$/user.htm", "Quillmere"}));
    EXPECT_TRUE(fs::exists(outside));
}

// Whatever the build puts beside the program (its resources, the viewer, the sound library)
// goes with "/deinstall": a file added to the resources cannot be left behind.
TEST_F(Setup, UninstallLeavesNoFileTheBuildShips) {
    const fs::path folder = m_programs / "Shipped";
    // The folder is a copy of the source tree's resources, so a file added there is covered
    // without editing this test.
    fs::copy(qm::test::SourceDir() / "resources", folder, fs::copy_options::recursive);
    // The two build files are taken out before uninstall, so they play no part in what is expected
    // to remain.
    for (const char* buildFile : {"CMakeLists.txt", "copy_resources.cmake"}) {
        fs::remove(folder / buildFile);
    }
    for (const char* program : {"quillmere", "HttpRoot/Orlendis", "libkestra.so"}) {
        Touch(folder / program);
    }
    Touch(folder / "Garden.qlm");
    // Checks the copy brought the resources, so an empty copy cannot pass.
    ASSERT_TRUE(fs::exists(folder / "HttpRoot/pictures.js"));

    UninstallProgram({folder.string() + "/", (folder / "quillmere").string()}, "Quillmere");
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"Garden.qlm", "quillmere"}))
        << "the program file itself goes once the program has ended";
}

TEST_F(Setup, SelfRemovalDeletesTheProgramAndItsEmptyFolderOnceTheProcessHasEnded) {
    fs::path folder = m_programs / "Program Folder";
    Touch(folder / "Quillmere");
    // The child exits at once and is reaped, so its pid names a process that has already ended
    // when removal starts.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);

    // The call must return non-zero for the test to go on.
    ASSERT_NE(StartSelfRemoval((folder / "Quillmere").string(), child), 0);
    // Waits up to 20 seconds for both conditions; the two checks after it show which one failed.
    qm::test::WaitFor([&] { return !fs::exists(folder) && fs::is_empty(m_temporary.Path()); },
                      std::chrono::seconds(20));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(m_temporary.Path())) << "the script removes itself";
}

} // namespace
