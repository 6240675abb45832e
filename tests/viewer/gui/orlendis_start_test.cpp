/*
 * Starts the built viewer as a separate program against a fixture camera server, the way a user
 * would. SetUp writes a saved document pointing at that server, with camera 3 and password "pw",
 * and lists it as the first recent file in the profile. The tests then look at the window titles
 * the program shows, the requests the server logs and the libraries the process has mapped.
 */
#include "platform/registry_profile.h"
#include "support/file_text.h"
#include "support/peer_process.h"
#include "support/program_process.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "viewer/archive.h"
#include "viewer/orlendis_doc_data.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using qm::test::WaitFor;

// The viewer as a user starts it: from the menu (no argument), or by New in a running one.
class OrlendisStart : public testing::Test {
protected:
    void SetUp() override {
        // The profile key under which the recent-file entry below is written.
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Orlendis");
        m_server = std::make_unique<qm::test::PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3",
            (qm::test::SourceDir() / "tests/viewer/fixtures/live_server.py").string(), "pw",
            "--log", m_log});
        ASSERT_GT(m_server->Port(), 0);

        qm::OrlendisDocData data;
        data.server = "127.0.0.1:" + std::to_string(m_server->Port());
        data.cameraNumber = 3;
        data.password = "pw";
        qm::CArchive archive;
        // Store reports failure with false; the bytes it puts into the archive become the saved
        // file.
        ASSERT_TRUE(data.Store(archive, {40, 40, 700, 560}));
        std::ofstream(m_file, std::ios::binary) << archive.Bytes();
        qm::WriteProfileString("Recent File List", "File1", m_file);
    }

    qm::test::TempDir m_dir;
    // Members are initialised in declaration order, so m_dir already exists when these two paths
    // are built from it.
    const std::string m_file = (m_dir.Path() / "Garage.olv").string();
    const std::string m_log = (m_dir.Path() / "requests.log").string();
    std::unique_ptr<qm::test::PeerProcess> m_server;
};

TEST_F(OrlendisStart, WithoutArgumentTheLastFileIsOpenedAndWatched) {
    qm::test::ProgramProcess viewer("HttpRoot/Orlendis");
    EXPECT_TRUE(WaitFor([&] { return HasWindowTitled(viewer, "^Garage.olv - Orlendis$"); }, 30s));
    // The server logs each request; a line "3 pw" shows that the watched camera and password came
    // from the last file.
    EXPECT_TRUE(
        WaitFor([&] { return qm::test::ReadFile(m_log).find("3 pw\n") != std::string::npos; }, 30s))
        << qm::test::ReadFile(m_log);
}

TEST_F(OrlendisStart, NewWindowStartsFromTheDefaultsNotTheLastFile) {
    qm::test::ProgramProcess viewer("HttpRoot/Orlendis", {"FileNew"});
    EXPECT_TRUE(WaitFor([&] { return HasWindowTitled(viewer, "^Orlendis$"); }, 30s));
    // When started by New, no window may carry the last file's name.
    EXPECT_FALSE(HasWindowTitled(viewer, "Garage"));
}

TEST_F(OrlendisStart, ItsWindowOpensWithoutTheGlDriver) {
    qm::test::ProgramProcess viewer("HttpRoot/Orlendis", {"FileNew"});
    ASSERT_TRUE(WaitFor([&] { return HasWindowTitled(viewer, "^Orlendis$"); }, 30s));
    // An empty list of mapped GL libraries means the window came up without loading the GL driver.
    EXPECT_EQ(qm::test::MappedGlLibraries(viewer), "");
}

} // namespace
