/*
 * Drives OpenStartupCameras, which uses a parsed command line and the registry lists to decide
 * which camera files to open at start-up. It also drives OpenCamerasThatAreBack, which later opens
 * files that were missing. The fixture stands in for opening: it records each open and new-camera
 * call in m_trace, fails opens for paths in m_missing, and collects notices through installed user
 * services. After each run the tests read the Open, Pos and AutoStart values, CamerasAwaited and
 * CamerasToTryAgain to see what was kept, watched and told.
 */
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/user_services.h"
#include "shell/startup_cameras.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// Records what start-up opens and tells; files in `m_missing` do not open.
class StartupCameras : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        // Only the notice sink is given; the first two service members are left empty.
        qm::InstallUserServices(
            {{}, {}, [this](const qm::Notice& notice) { m_notices.push_back(notice.text); }});
    }

    // Installing empty services drops SetUp's sink, whose lambda holds this fixture's pointer.
    void TearDown() override { qm::InstallUserServices({}); }

    bool Run(const std::vector<std::string>& arguments) {
        // "/cams" is the folder that relative file names are taken against, as the gone.qlm case
        // below shows.
        const CCommandLine line = ParseCommandLine(arguments, "/cams");
        // An open fails only for paths in m_missing; the new-camera call returns m_newWorks.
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
        // A 44-byte placement with only its first byte set, to 44.
        const BYTE placement[44] = {44};
        m_key.WriteBinary(name, placement, sizeof placement);
    }

    bool HasValue(const std::string& name) {
        BYTE buffer[64];
        DWORD size = sizeof buffer;
        // A value counts if it reads as binary or as a non-empty string.
        return m_key.ReadBinary(name, buffer, size) || !m_key.ReadString(name).empty();
    }

    CRegistry m_key{HKEY_CURRENT_USER};
    std::vector<std::string> m_trace;
    std::vector<std::string> m_notices;
    std::set<std::string> m_missing;
    bool m_newWorks = true;
};

// A file gone for a while (a disk mounted late, a folder moved back) is told and stays listed.
TEST_F(StartupCameras, ThePreviousRunsCamerasReopenAndAMissingOneIsToldAndKept) {
    m_key.WriteString("Open1", "/cams/a.qlm");
    m_key.WriteString("Open2", "/cams/b.qlm");
    m_key.WriteString("Open3", "/cams/c.qlm");
    WritePlacement("Pos1");
    WritePlacement("Pos2");
    WritePlacement("Pos3");
    // b.qlm does not exist on disk, so its failure counts as missing rather than refused.
    m_missing = {"/cams/b.qlm"};

    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/a.qlm", "open /cams/b.qlm",
                                                 "open /cams/c.qlm"}));
    // All three stay in the reopen list, the missing one too.
    EXPECT_EQ(m_key.ReadString("Open1"), "/cams/a.qlm");
    EXPECT_EQ(m_key.ReadString("Open2"), "/cams/b.qlm");
    EXPECT_EQ(m_key.ReadString("Open3"), "/cams/c.qlm");
    EXPECT_EQ(CamerasAwaited(), std::vector<std::string>{"/cams/b.qlm"});
    EXPECT_EQ(CamerasToTryAgain(), std::vector<std::string>{"/cams/b.qlm"});
    // Exactly one notice, and it names the missing file.
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_NE(m_notices[0].find("/cams/b.qlm"), std::string::npos);
    // The placements of the two cameras that opened are removed.
    EXPECT_FALSE(HasValue("Pos1"));
    EXPECT_TRUE(HasValue("Pos2")) << "the place of a camera that did not open stays";
    EXPECT_FALSE(HasValue("Pos3"));
}

// A camera file that is there but did not open (damaged, too large) stays in the list, to be
// tried again at the next start once it is mended; only a missing one is watched meanwhile.
TEST_F(StartupCameras, ACameraThatIsThereButDidNotOpenStaysToBeTriedAgain) {
    qm::test::TempDir dir;
    const std::string refused = (dir / "refused.qlm").string();
    // This file exists, so its failed open counts as refused, not missing.
    std::ofstream(refused) << "x";
    m_key.WriteString("Open1", "/cams/a.qlm");
    m_key.WriteString("Open2", refused);
    m_key.WriteString("Open3", "/cams/gone.qlm");
    m_missing = {refused, "/cams/gone.qlm"};

    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_key.ReadString("Open1"), "/cams/a.qlm");
    EXPECT_EQ(m_key.ReadString("Open2"), refused);
    EXPECT_EQ(m_key.ReadString("Open3"), "/cams/gone.qlm");
    // Both failures stay to be tried again, but only the missing one is awaited.
    EXPECT_EQ(CamerasToTryAgain(), (std::vector<std::string>{refused, "/cams/gone.qlm"}));
    EXPECT_EQ(CamerasAwaited(), std::vector<std::string>{"/cams/gone.qlm"});
}

// Only the previous run's missing cameras: they count as opened, so neither the most recent
// file nor a new camera takes their place. A file that is back opens once it reads whole and
// has stopped changing; a half written one is told and awaited on, so it opens with its own
// values once the rest is there.
TEST_F(StartupCameras, AwaitedCamerasOpenOnceTheirFileIsBackWhole) {
    qm::test::TempDir dir;
    const std::string late = (dir / "late.qlm").string();
    const std::string half = (dir / "half.qlm").string();
    const std::string refused = (dir / "refused.qlm").string();
    m_key.WriteString("Open1", late);
    m_key.WriteString("Open2", half);
    m_key.WriteString("Open3", refused);
    // A recent file that must not be opened, since the awaited cameras count as opened.
    qm::WriteProfileString("Recent File List", "File1", "/cams/recent.qlm");
    m_missing = {late, half, refused};

    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_trace,
              (std::vector<std::string>{"open " + late, "open " + half, "open " + refused}));
    // Each missing file gets its own notice.
    EXPECT_EQ(m_notices.size(), 3u);

    m_trace.clear();
    const auto open = [this](const std::string& path) {
        m_trace.push_back("open " + path);
        return !m_missing.count(path);
    };
    // No file exists yet, so nothing is opened.
    OpenCamerasThatAreBack(open);
    EXPECT_TRUE(m_trace.empty()) << "nothing is back yet";

    const std::string whole = "[Capture Settings]\nDelay = 3\n[Save Image]\nEnable = 1\n";
    std::ofstream(late) << "[Save Image]\n";
    // half gets whole without its last five characters, " = 1\n", which leaves a bare "Enable"
    // line for the notice to name.
    std::ofstream(half) << whole.substr(0, whole.size() - 5);
    // refused is whole but still fails to open, because it stays in m_missing.
    std::ofstream(refused) << whole;
    m_missing = {refused};
    // The first pass after the files appear opens nothing; a file is opened only on a later pass
    // that finds it unchanged.
    OpenCamerasThatAreBack(open);
    EXPECT_TRUE(m_trace.empty()) << "a file just back may still be written";
    OpenCamerasThatAreBack(open);
    // The second pass opens late and tries refused; half is not whole, so it is told and stays
    // awaited.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open " + late, "open " + refused}));
    EXPECT_EQ(CamerasAwaited(), std::vector<std::string>{half}) << "the half file is awaited on";
    EXPECT_EQ(CamerasToTryAgain(), (std::vector<std::string>{half, refused}))
        << "the one whole but refused, told by its opening, waits for the next start";
    ASSERT_EQ(m_notices.size(), 4u) << "the half file is told";
    EXPECT_NE(m_notices.back().find(half), std::string::npos) << m_notices.back();
    EXPECT_NE(m_notices.back().find("not whole"), std::string::npos) << m_notices.back();
    EXPECT_NE(m_notices.back().find("Enable"), std::string::npos) << "names the cut line";

    m_trace.clear();
    // More passes over unchanged files open nothing and add no notice.
    OpenCamerasThatAreBack(open);
    OpenCamerasThatAreBack(open);
    EXPECT_TRUE(m_trace.empty());
    EXPECT_EQ(m_notices.size(), 4u) << "each is told once";

    // Appending the missing tail makes half whole; as a file that just changed, it opens only on
    // the second pass.
    std::ofstream(half, std::ios::app) << whole.substr(whole.size() - 5);
    OpenCamerasThatAreBack(open);
    OpenCamerasThatAreBack(open);
    EXPECT_EQ(m_trace, std::vector<std::string>{"open " + half});
    EXPECT_TRUE(CamerasAwaited().empty());
    EXPECT_EQ(CamerasToTryAgain(), std::vector<std::string>{refused});
}

TEST_F(StartupCameras, WithoutPreviousCamerasTheMostRecentFileOpensElseANewCamera) {
    qm::WriteProfileString("Recent File List", "File1", "/cams/recent.qlm");
    // With no Open values, the most recent file opens.
    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/recent.qlm"}));

    m_trace.clear();
    m_missing = {"/cams/recent.qlm"};
    EXPECT_TRUE(Run({}));
    // When the recent file does not open, a new camera is made.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/recent.qlm", "new"}));

    m_trace.clear();
    m_newWorks = false;
    EXPECT_FALSE(Run({})) << "a failed new camera ends the start";
}

TEST_F(StartupCameras, ANamedFileOpensAloneAndItsFailureEndsTheStartUnlessItIsMissing) {
    m_key.WriteString("Open1", "/cams/a.qlm");
    // A file named on the command line opens alone; the reopen list is neither opened nor changed.
    EXPECT_TRUE(Run({"/srv/deinstall/c.qlm"}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /srv/deinstall/c.qlm"}));
    EXPECT_EQ(m_key.ReadString("Open1"), "/cams/a.qlm");

    qm::test::TempDir dir;
    const std::string damaged = (dir / "damaged.qlm").string();
    std::ofstream(damaged) << "x";
    m_missing = {damaged, "/cams/gone.qlm"};
    // A named file that exists but fails to open ends the start.
    EXPECT_FALSE(Run({damaged}));
    EXPECT_TRUE(m_notices.empty()) << "the opening tells a damaged file";

    m_trace.clear();
    // gone.qlm is taken against /cams; because it is missing, it is told and awaited while the
    // start goes on.
    EXPECT_TRUE(Run({"gone.qlm"})) << "the program runs and waits for the file";
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/gone.qlm"}));
    EXPECT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(CamerasAwaited(), std::vector<std::string>{"/cams/gone.qlm"});
}

TEST_F(StartupCameras, TheStartListOpensAloneKeepsWhatOpenedAndEndsTheReopenList) {
    // c.qlm is in both lists, and broken.qlm will fail to open.
    m_key.WriteString("AutoStart1", "/cams/a.qlm");
    m_key.WriteString("AutoStart2", "/cams/broken.qlm");
    m_key.WriteString("AutoStart3", "/cams/c.qlm");
    m_key.WriteString("Open1", "/cams/c.qlm");
    m_key.WriteString("Open2", "/cams/z.qlm");
    m_missing = {"/cams/broken.qlm"};

    // With /a and /s, the AutoStart list opens in order and the Open list is not opened.
    EXPECT_TRUE(Run({"/a", "/s"}));
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/a.qlm", "open /cams/broken.qlm",
                                                 "open /cams/c.qlm"}));
    // The failed entry is dropped and the list closes up: c moves from AutoStart3 to AutoStart2,
    // and AutoStart3 goes.
    EXPECT_EQ(m_key.ReadString("AutoStart1"), "/cams/a.qlm");
    EXPECT_EQ(m_key.ReadString("AutoStart2"), "/cams/c.qlm");
    EXPECT_FALSE(HasValue("AutoStart3"));
    // The Open list is emptied as well.
    EXPECT_FALSE(HasValue("Open1"));
    EXPECT_FALSE(HasValue("Open2"));

    m_trace.clear();
    // A later run with /A opens the two entries that stayed.
    EXPECT_TRUE(Run({"/A"})) << "an empty start list makes no new camera";
    EXPECT_EQ(m_trace, (std::vector<std::string>{"open /cams/a.qlm", "open /cams/c.qlm"}));
}

} // namespace
