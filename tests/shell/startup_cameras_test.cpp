#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/startup_cameras.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// Records what start-up opens; files in `missing` do not open.
class StartupCameras : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
    }

    bool Run(const std::vector<std::string>& arguments) {
        const CCommandLine line = ParseCommandLine(arguments, "/cams");
        return OpenStartupCameras(line, {[this](const std::string& path) {
                                             m_trace.push_back("open " + path);
                                             return !m_missing.count(path);
                                         },
                                         [this] {
                                             m_trace.push_back("new");
                                             return m_newWorks;
                                         }});
    }

    void WritePlacement(const std::string& name) {
        const BYTE placement[44] = {44};
        m_key.WriteBinary(name, placement, sizeof placement);
    }

    bool HasValue(const std::string& name) {
        BYTE buffer[64];
        DWORD size = sizeof buffer;
        return m_key.ReadBinary(name, buffer, size) || !m_key.ReadString(name).empty();
    }

    CRegistry m_key{HKEY_CURRENT_USER};
    std::vector<std::string> m_trace;
    std::set<std::string> m_missing;
    bool m_newWorks = true;
};

TEST_F(StartupCameras, ThePreviousRunsCamerasReopenAndADeletedOneLeavesTheList) {
    m_key.WriteString("Open1", "/cams/a.qlm");
    m_key.WriteString("Open2", "/cams/b.qlm");
    m_key.WriteString("Open3", "/cams/c.qlm");
    WritePlacement("Pos1");
    WritePlacement("Pos2");
    WritePlacement("Pos3");
    m_missing = {"/cams/b.qlm"};

    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/a.qlm", "open /cams/b.qlm",
                                                 "open /cams/c.qlm"}));
    EXPECT_EQ(m_key.ReadString("Open1"), "/cams/a.qlm");
    EXPECT_FALSE(HasValue("Open2"));
    EXPECT_EQ(m_key.ReadString("Open3"), "/cams/c.qlm");
    EXPECT_FALSE(HasValue("Pos1"));
    EXPECT_TRUE(HasValue("Pos2")) << "the place of a camera that did not open stays";
    EXPECT_FALSE(HasValue("Pos3"));
}

// A camera file that is there but did not open (damaged, too large) stays in the list, to be
// tried again once it is mended; only one that is gone leaves the list.
TEST_F(StartupCameras, ACameraThatIsThereButDidNotOpenStaysToBeTriedAgain) {
    qm::test::TempDir dir;
    const std::string refused = (dir / "refused.qlm").string();
    std::ofstream(refused) << "x";
    m_key.WriteString("Open1", "/cams/a.qlm");
    m_key.WriteString("Open2", refused);
    m_key.WriteString("Open3", "/cams/gone.qlm");
    m_missing = {refused, "/cams/gone.qlm"};

    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_key.ReadString("Open1"), "/cams/a.qlm");
    EXPECT_EQ(m_key.ReadString("Open2"), refused);
    EXPECT_FALSE(HasValue("Open3"));
    EXPECT_EQ(CamerasToTryAgain(), std::vector<std::string>{refused});
}

TEST_F(StartupCameras, WithoutPreviousCamerasTheMostRecentFileOpensElseANewCamera) {
    qm::WriteProfileString("Recent File List", "File1", "/cams/recent.qlm");
    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/recent.qlm"}));

    m_trace.clear();
    m_missing = {"/cams/recent.qlm"};
    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/recent.qlm", "new"}));

    m_trace.clear();
    m_newWorks = false;
    EXPECT_FALSE(Run({})) << "a failed new camera ends the start";
}

TEST_F(StartupCameras, ANamedFileOpensAloneAndItsFailureEndsTheStart) {
    m_key.WriteString("Open1", "/cams/a.qlm");
    EXPECT_TRUE(Run({"/srv/deinstall/c.qlm"}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /srv/deinstall/c.qlm"}));
    EXPECT_EQ(m_key.ReadString("Open1"), "/cams/a.qlm");

    m_trace.clear();
    m_missing = {"/cams/gone.qlm"};
    EXPECT_FALSE(Run({"gone.qlm"}));
}

TEST_F(StartupCameras, TheStartListOpensAloneKeepsWhatOpenedAndEndsTheReopenList) {
    m_key.WriteString("AutoStart1", "/cams/a.qlm");
    m_key.WriteString("AutoStart2", "/cams/broken.qlm");
    m_key.WriteString("AutoStart3", "/cams/c.qlm");
    m_key.WriteString("Open1", "/cams/c.qlm");
    m_key.WriteString("Open2", "/cams/z.qlm");
    m_missing = {"/cams/broken.qlm"};

    EXPECT_TRUE(Run({"/a", "/s"}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/a.qlm", "open /cams/broken.qlm",
                                                 "open /cams/c.qlm"}));
    EXPECT_EQ(m_key.ReadString("AutoStart1"), "/cams/a.qlm");
    EXPECT_EQ(m_key.ReadString("AutoStart2"), "/cams/c.qlm");
    EXPECT_FALSE(HasValue("AutoStart3"));
    EXPECT_FALSE(HasValue("Open1"));
    EXPECT_FALSE(HasValue("Open2"));

    m_trace.clear();
    EXPECT_TRUE(Run({"/A"})) << "an empty start list makes no new camera";
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/a.qlm", "open /cams/c.qlm"}));
}

} // namespace
