/*
 * Tests AtomicFile, which writes into a temporary file beside its target and moves it onto the
 * target at Commit. It also tests AtomicFileTarget and RemoveAbandonedAtomicFile, which recognise
 * and delete such temporaries, and FolderSyncBatch, which holds back removals and callbacks until
 * the batch syncs its folders. Temporaries are found by listing the target's folder for names that
 * begin with the target's name and a dot.
 */
#include "platform/atomic_file.h"
#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The files of the folder whose names begin with the target's name and a dot.
std::vector<fs::path> TemporaryFilesOf(const fs::path& target) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        // rfind from position 0 returns 0 only for a prefix match, so "live.jpg.Xy12ab" matches
        // while "live.jpg" itself does not.
        if (entry.path().filename().string().rfind(target.filename().string() + ".", 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(AtomicFile, TheTemporaryNameLeadsBackToItsTarget) {
    struct Case {
        const char* name;
        const char* target;
    };
    // A temporary name is the target name, a dot and six letters or digits. Five characters, a
    // hyphen, a missing dot or an empty target part all give an empty result.
    const Case cases[] = {
        {"qv_24-12-14_02-03-06_4821.jpg.AbC123", "qv_24-12-14_02-03-06_4821.jpg"},
        {"current_user.settings.zzzzzz", "current_user.settings"},
        {"qv_24-12-14_02-03-06_4821.jpg", ""},
        {"qv_24-12-14_02-03-06_4821.jpg.AbC12", ""},
        {"qv_24-12-14_02-03-06_4821.jpg.AbC1-3", ""},
        {"qv_24-12-14_02-03-06_4821.jpgxAbC123", ""},
        {".AbC123", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qm::AtomicFileTarget(c.name), c.target) << c.name;
    }
}

TEST(AtomicFile, AKilledWritersTemporaryFileIsRemovedAndALiveWritersStays) {
    qm::test::TempDir dir;
    const fs::path killedTarget = dir / "killed.jpg";
    // The child writes, flushes so the bytes reach the temporary file, then raises SIGKILL, so no
    // destructor runs and the temporary is left as a crash leaves it.
    const pid_t writer = fork();
    if (writer == 0) {
        qm::AtomicFile file(killedTarget.string());
        file.Write("half", 4);
        std::fflush(file.Stream());
        raise(SIGKILL);
    }
    ASSERT_GT(writer, 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<fs::path> left = TemporaryFilesOf(killedTarget);
    // Exactly one leftover file, and its name leads back to killed.jpg.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(qm::AtomicFileTarget(left[0].filename().string()), "killed.jpg");

    const fs::path liveTarget = dir / "live.jpg";
    qm::AtomicFile live(liveTarget.string());
    ASSERT_TRUE(live.Write("whole", 5));
    const std::vector<fs::path> writing = TemporaryFilesOf(liveTarget);
    ASSERT_EQ(writing.size(), 1u);

    // The killed writer's file is removed, while the live writer's file, still open in this
    // process, is refused and kept.
    EXPECT_TRUE(qm::RemoveAbandonedAtomicFile(left[0].string()));
    EXPECT_FALSE(fs::exists(left[0]));
    EXPECT_FALSE(qm::RemoveAbandonedAtomicFile(writing[0].string()));
    EXPECT_TRUE(fs::exists(writing[0]));

    // Commit moves the temporary onto the target, so no temporary remains and its old path no
    // longer counts as abandoned.
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(ReadText(liveTarget), "whole");
    EXPECT_TRUE(TemporaryFilesOf(liveTarget).empty());
    EXPECT_FALSE(qm::RemoveAbandonedAtomicFile(writing[0].string())) << "renamed, not removed";
    EXPECT_EQ(ReadText(liveTarget), "whole");
}

bool WriteSynced(const fs::path& path, const std::string& text) {
    qm::AtomicFile file(path.string(), {.synced = true});
    // The && skips Commit when Write fails.
    return file.Write(text.data(), text.size()) && file.Commit();
}

// Files committed while a batch is open are in place at once; the files they replace go only
// when the batch syncs their folders, so a crash never finds neither on the disk; what is to
// follow the save (its report) runs after that.
TEST(FolderSyncBatch, ReplacedFilesGoOnlyAfterTheFoldersAreSynced) {
    qm::test::TempDir dir;
    fs::create_directory(dir / "day");
    std::ofstream(dir / "day" / "raw.bmp") << "raw";
    std::ofstream(dir / "other.bmp") << "raw";
    {
        qm::FolderSyncBatch batch;
        ASSERT_TRUE(WriteSynced(dir / "day" / "a.jpg", "a"));
        ASSERT_TRUE(WriteSynced(dir / "day" / "b.jpg", "b"));
        // Queued while the batch is open; raw.bmp stays in place until Flush.
        qm::FolderSyncBatch::RemoveAfterSync((dir / "day" / "raw.bmp").string());
        bool rawGoneWhenReported = false;
        qm::FolderSyncBatch::AfterSync(
            [&] { rawGoneWhenReported = !fs::exists(dir / "day" / "raw.bmp"); });
        EXPECT_TRUE(fs::exists(dir / "day" / "a.jpg"));
        EXPECT_TRUE(fs::exists(dir / "day" / "raw.bmp"));
        EXPECT_FALSE(rawGoneWhenReported);
        // Flush syncs the queued folders and removes raw.bmp before running the callback, which is
        // why rawGoneWhenReported turns true.
        batch.Flush();
        EXPECT_FALSE(fs::exists(dir / "day" / "raw.bmp"));
        EXPECT_TRUE(rawGoneWhenReported) << "a save is reported after its old file went";

        // The batch stays usable after Flush; new work queues again until the batch ends at the
        // closing brace.
        ASSERT_TRUE(WriteSynced(dir / "c.jpg", "c"));
        qm::FolderSyncBatch::RemoveAfterSync((dir / "other.bmp").string());
        EXPECT_TRUE(fs::exists(dir / "other.bmp"));
    }
    // The batch's end syncs and removes what is left.
    EXPECT_FALSE(fs::exists(dir / "other.bmp"));
    EXPECT_TRUE(fs::exists(dir / "c.jpg"));

    // Without a batch the removal is at once.
    std::ofstream(dir / "alone.bmp") << "raw";
    qm::FolderSyncBatch::RemoveAfterSync((dir / "alone.bmp").string());
    EXPECT_FALSE(fs::exists(dir / "alone.bmp"));
    bool ranAtOnce = false;
    qm::FolderSyncBatch::AfterSync([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    // With no batch open there is nothing to defer the sync to, so the call returns false.
    EXPECT_FALSE(qm::FolderSyncBatch::DeferFolderSync(dir.Path().string()));
}

} // namespace
