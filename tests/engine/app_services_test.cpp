/*
 * Tests CAppServices' file-system and desktop helpers on real files in temporary folders: free
 * disk space, temporary files, version text, creating and deleting folder trees, and desktop-entry
 * shortcuts in the autostart and application-menu folders. Small files are made with Touch, and
 * the results are compared with the tree on disk or with df.
 */
#include "engine/app_services.h"
#include "platform/child_process.h"
#include "platform/desktop_entry.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders, then writes text in binary, so the file's size equals the
// text's length.
void Touch(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(AppServices, DiskFreeNeedsAnAbsolutePathAndAgreesWithDf) {
    std::uint64_t free = 12345;
    // Paths with a drive letter and relative paths are refused and leave free unchanged.
    EXPECT_FALSE(CAppServices::GetDiskFreeMB("C:", free));
    EXPECT_FALSE(CAppServices::GetDiskFreeMB("images/cam1", free));
    EXPECT_EQ(free, 12345u);

    qm::test::TempDir dir;
    // A path that does not exist yet is still answered.
    ASSERT_TRUE(CAppServices::GetDiskFreeMB((dir / "not yet made/cam1").string(), free));
    qm::ChildOutcome df =
        qm::RunChildProcess({"df", "--block-size=1M", "--output=avail", dir.Path().string()}, "",
                            std::chrono::seconds(30));
    ASSERT_TRUE(df.ExitedWith(0)) << df.errors;
    // Skips df's header line and reads the free megabytes below it.
    std::uint64_t dfFree = std::stoull(df.output.substr(df.output.find('\n') + 1));
    // df rounds up and the disk is shared with other tests.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(dfFree), 64.0);
}

TEST(AppServices, TemporaryFilesAreNewPrivateAndEmpty) {
    std::string first = CAppServices::GetTempFileName();
    std::string second = CAppServices::GetTempFileName();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_TRUE(fs::path(name).filename().string().starts_with("QM"));
        struct stat info {};
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        // Readable and writable by the owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        fs::remove(name);
    }
}

TEST(AppServices, VersionTextComesFromTheProgramOrAMarkerInTheFile) {
    // The running program's version text equals the compiled-in version.
    EXPECT_EQ(CAppServices::GetFileVersionText(fs::read_symlink("/proc/self/exe").string()),
              kProgramFileVersion);
    qm::test::TempDir dir;
    std::string padding(100000, 'p');
    // The marker lies past 100000 bytes of padding and ends at the CRLF, so the text read is only
    // the version.
    Touch(dir / "qlm.deu", padding + "QuillmereFileVersion=1.0.0.0\r\nrest");
    Touch(dir / "plain.txt", padding);
    EXPECT_EQ(CAppServices::GetFileVersionText((dir / "qlm.deu").string()), "1.0.0.0");
    EXPECT_EQ(CAppServices::GetFileVersionText((dir / "plain.txt").string()), "");
    // A file without the marker and a missing file both give empty text.
    EXPECT_EQ(CAppServices::GetFileVersionText((dir / "missing").string()), "");
    EXPECT_EQ(CAppServices::GetAppTitle(), "Quillmere");
}

TEST(AppServices, CreateFolderPathMakesEveryLevel) {
    qm::test::TempDir dir;
    EXPECT_TRUE(CAppServices::CreateFolderPath((dir / "a/b/c/").string(), false));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // True treats the last part as a file name: its folders are made, the file itself is not.
    EXPECT_TRUE(CAppServices::CreateFolderPath((dir / "d/e/picture.jpg").string(), true));
    EXPECT_TRUE(fs::is_directory(dir / "d/e"));
    EXPECT_FALSE(fs::exists(dir / "d/e/picture.jpg"));
    Touch(dir / "file");
    // Fails when one level of the path is a file.
    EXPECT_FALSE(CAppServices::CreateFolderPath((dir / "file/sub").string(), false));
}

TEST(AppServices, DeleteFolderTreeKeepsFilesWithoutTheFlag) {
    qm::test::TempDir dir;
    fs::create_directories(dir / "tree/empty/deeper");
    Touch(dir / "tree/kept/image.jpg");
    // Without the flag only folders that hold no files are removed; the folder holding the picture
    // and its file stay.
    CAppServices::DeleteFolderTree((dir / "tree").string(), false);
    EXPECT_FALSE(fs::exists(dir / "tree/empty"));
    EXPECT_TRUE(fs::exists(dir / "tree/kept/image.jpg"));

    // With the flag the whole tree is removed.
    CAppServices::DeleteFolderTree((dir / "tree").string(), true);
    EXPECT_FALSE(fs::exists(dir / "tree"));
}

TEST(AppServices, DeleteFolderTreeNeverFollowsLinksOutOfTheFolder) {
    qm::test::TempDir dir;
    Touch(dir / "outside/precious.txt");
    Touch(dir / "tree/own.txt");
    fs::create_directory_symlink(dir / "outside", dir / "tree/link");
    fs::create_symlink(dir / "outside/precious.txt", dir / "tree/file-link");
    fs::create_directory_symlink(dir / "outside", dir / "linked-tree");

    // Deleting through a linked root leaves the link and the folder it points to.
    CAppServices::DeleteFolderTree((dir / "linked-tree").string(), true);
    CAppServices::DeleteFolderTree((dir / "tree").string(), true);
    EXPECT_FALSE(fs::exists(dir / "tree"));
    // The links inside the tree go with it, but what they point to is kept.
    EXPECT_EQ(qm::test::ReadFile(dir / "outside/precious.txt"), "x");
    EXPECT_TRUE(fs::is_symlink(dir / "linked-tree"));
}

TEST(AppServices, ShortcutsAreDesktopEntriesInTheAutostartAndMenuFolders) {
    // An empty folder name, an empty shortcut name or a name that climbs out with .. is refused.
    EXPECT_FALSE(CAppServices::UpdateShortcut("", "Quillmere", "/bin/true", ""));
    EXPECT_FALSE(CAppServices::UpdateShortcut("Startup", "", "", ""));
    EXPECT_FALSE(CAppServices::UpdateShortcut("../escape", "Quillmere", "/bin/true", ""));
    EXPECT_FALSE(CAppServices::UpdateShortcut("Startup", "../Quillmere", "/bin/true", ""));

    fs::path startup = qm::AutostartFolder() / "Quillmere.desktop";
    EXPECT_TRUE(CAppServices::UpdateShortcut("Startup", "Quillmere", "/bin/true", "/a"));
    // The target and its arguments become the entry's Exec line.
    EXPECT_NE(qm::test::ReadFile(startup).find("Exec=/bin/true /a\n"), std::string::npos);
    // An empty target removes the shortcut.
    EXPECT_TRUE(CAppServices::UpdateShortcut("Startup", "Quillmere", "", ""));
    EXPECT_FALSE(fs::exists(startup));

    qm::test::TempDir dir;
    Touch(dir / "readme.txt");
    fs::path menu = qm::ApplicationsFolder() / "Quillmere";
    EXPECT_TRUE(
        CAppServices::UpdateShortcut("Quillmere", "Readme", (dir / "readme.txt").string(), ""));
    // A target that is a document is opened through xdg-open.
    EXPECT_NE(qm::test::ReadFile(menu / "Readme.desktop").find("Exec=xdg-open /"),
              std::string::npos);
    // An empty name removes the whole menu folder but leaves the target file.
    EXPECT_TRUE(CAppServices::UpdateShortcut("Quillmere", "", "", ""));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_TRUE(fs::exists(dir / "readme.txt"));
}

} // namespace
