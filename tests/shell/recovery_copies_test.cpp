#include "platform/registry_profile.h"
#include "shell/recovery_copies.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The copy lies beside the camera file under a name no file has, nor its mask name, never the
// camera file's own; a camera without a file takes its title in the given folder.
TEST(RecoveryCopies, TheCopyTakesAFreeNameBesideItsCamera) {
    qm::test::TempDir dir;
    const fs::path camera = dir / "Door.qlm";
    std::ofstream(camera) << "[Capture Settings]\n";
    EXPECT_EQ(FreeRecoveryCopyName(camera.string(), "Door.qlm", dir / "settings"),
              dir / "Door (recovered).qlm");
    std::ofstream(dir / "Door (recovered).qlm") << "earlier\n";
    EXPECT_EQ(FreeRecoveryCopyName(camera.string(), "Door.qlm", dir / "settings"),
              dir / "Door (recovered 2).qlm");
    // A mask left behind by a copy since removed would come with a copy of that name.
    std::ofstream(dir / "Door (recovered 2)Mask.bmp") << "BM";
    EXPECT_EQ(FreeRecoveryCopyName(camera.string(), "Door.qlm", dir / "settings"),
              dir / "Door (recovered 3).qlm");
    EXPECT_EQ(FreeRecoveryCopyName("", "unnamed1", dir / "settings"),
              dir / "settings" / "unnamed1 (recovered).qlm");
}

TEST(RecoveryCopies, TheNextStartTakesEachRecordedCopyOnce) {
    qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
    RecordRecoveryCopy({"/cams/Door.qlm", "/cams/Door (recovered).qlm"});
    RecordRecoveryCopy({"unnamed1", "/home/u/.config/quillmere/unnamed1 (recovered).qlm"});
    const std::vector<RecoveryCopy> taken = TakeRecoveryCopies();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].camera, "/cams/Door.qlm");
    EXPECT_EQ(taken[0].copy, "/cams/Door (recovered).qlm");
    EXPECT_EQ(taken[1].camera, "unnamed1");
    EXPECT_TRUE(TakeRecoveryCopies().empty());
}

} // namespace
