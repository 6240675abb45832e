#include "platform/folder_access.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// The reason names the folder as the user typed it (without its trailing "/"), whichever
// folder above it the system refused; a folder that does not exist yet under one that takes
// files is usable, as the camera makes it.
TEST(FolderAccess, TheReasonNamesTheTypedFolder) {
    qm::test::TempDir scratch;
    const std::string root = scratch.Path().string();
    std::ofstream(root + "/plain") << "not a folder";
    const struct {
        std::string typed;
        std::string problem;
    } cases[] = {
        {"/proc/qm-images/", "/proc/qm-images: No such file or directory"},
        {root + "/plain/images/", root + "/plain/images: Not a directory"},
        {root + "/plain", root + "/plain: Not a directory"},
        {root + "/new/images/", ""},
        {root + "/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderWriteProblem(c.typed), c.problem) << c.typed;
    }
}

} // namespace
