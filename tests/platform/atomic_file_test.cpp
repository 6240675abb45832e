#include "platform/atomic_file.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

bool WriteSynced(const fs::path& path, const std::string& text) {
    qm::AtomicFile file(path.string(), {.synced = true});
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
        qm::FolderSyncBatch::RemoveAfterSync((dir / "day" / "raw.bmp").string());
        bool rawGoneWhenReported = false;
        qm::FolderSyncBatch::AfterSync(
            [&] { rawGoneWhenReported = !fs::exists(dir / "day" / "raw.bmp"); });
        EXPECT_TRUE(fs::exists(dir / "day" / "a.jpg"));
        EXPECT_TRUE(fs::exists(dir / "day" / "raw.bmp"));
        EXPECT_FALSE(rawGoneWhenReported);
        batch.Flush();
        EXPECT_FALSE(fs::exists(dir / "day" / "raw.bmp"));
        EXPECT_TRUE(rawGoneWhenReported) << "a save is reported after its old file went";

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
    EXPECT_FALSE(qm::FolderSyncBatch::DeferFolderSync(dir.Path().string()));
}

} // namespace
