/*
 * Tests how an upload server text is classified as FTP, network folder, local folder or nothing,
 * how the FTP and folder radio buttons rewrite the server text, and how server and directory are
 * normalised. Network detection is injected: FakeNetwork treats every path starting with "/net/"
 * as a network file system, so the results do not depend on the machine's mounts. A last test
 * calls the real network check on local and missing paths.
 */
#include "platform/network_folder.h"
#include "settings/upload_target_text.h"

#include <gtest/gtest.h>

namespace {

// "/net/..." stands for a network file system.
bool FakeNetwork(const std::string& folder) {
    // rfind from position 0 only matches at the start, so this is a prefix test.
    return folder.rfind("/net/", 0) == 0;
}

// As the text stands in the table: quoted, backslashes doubled.
std::string Quoted(const char* text) {
    // Printing through gtest quotes the text and doubles backslashes, so "\\\\srv" appears in test
    // output as it is written in the tables.
    return ::testing::PrintToString(std::string(text));
}

struct ConnectionCase {
    const char* server;
    UploadConnection connection;
};

void PrintTo(const ConnectionCase& c, std::ostream* out) {
    *out << Quoted(c.server);
}

class UploadConnectionType : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(UploadConnectionType, FollowsTheServerName) {
    // The server name is printed again on failure, since the case's own printout is only its
    // quoted server.
    EXPECT_EQ(ConnectionOf(GetParam().server, FakeNetwork), GetParam().connection)
        << GetParam().server;
}

// The ftp scheme is matched regardless of case; "/net/" paths are LAN through FakeNetwork and
// other absolute paths local; UNC names, drive letters, bare hosts, empty text and "ftp:/" are
// none.
INSTANTIATE_TEST_SUITE_P(
    Settings, UploadConnectionType,
    ::testing::Values(ConnectionCase{"ftp://host", UploadConnection::kFtp},
                      ConnectionCase{"FTP://Host/dir", UploadConnection::kFtp},
                      ConnectionCase{"/net/share", UploadConnection::kLan},
                      ConnectionCase{"/srv/pictures", UploadConnection::kLocal},
                      ConnectionCase{"\\\\srv\\share", UploadConnection::kNone},
                      ConnectionCase{"c:\\x", UploadConnection::kNone},
                      ConnectionCase{"host", UploadConnection::kNone},
                      ConnectionCase{"", UploadConnection::kNone},
                      ConnectionCase{"ftp:/", UploadConnection::kNone}));

struct RadioCase {
    const char* server;
    const char* ftp;
    const char* folder;
};

void PrintTo(const RadioCase& c, std::ostream* out) {
    *out << Quoted(c.server);
}

class UploadRadios : public ::testing::TestWithParam<RadioCase> {};

TEST_P(UploadRadios, AddOrDropTheSchemeAndTheLeadingSlash) {
    // Both conversions are applied to the same input, so each case fixes what either radio would
    // make of one server text.
    EXPECT_EQ(AsFtpServer(GetParam().server), GetParam().ftp);
    EXPECT_EQ(AsFolderServer(GetParam().server), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UploadRadios,
    ::testing::Values(RadioCase{"ftp://host/dir", "ftp://host/dir", "/host/dir"},
                      RadioCase{"Ftp://host", "Ftp://host", "/host"},
                      RadioCase{"//mnt/share", "ftp://mnt/share", "//mnt/share"},
                      RadioCase{"/mnt/pictures", "ftp://", "/mnt/pictures"},
                      RadioCase{"pictures", "ftp://pictures", "/pictures"},
                      RadioCase{"", "ftp://", "/"},
                      // What follows "ftp://" is a host: no drive, no separators in front. A
                      // folder keeps a Windows name as it stands otherwise.
                      RadioCase{"c:\\x", "ftp://x", "/c:\\x"},
                      RadioCase{"\\\\srv\\share", "ftp://srv\\share", "/\\\\srv\\share"}));

struct NormalizeCase {
    const char* server;
    const char* directory;
    const char* normalServer;
    const char* normalDirectory;
};

void PrintTo(const NormalizeCase& c, std::ostream* out) {
    *out << Quoted(c.server) << " directory " << Quoted(c.directory);
}

class UploadNormalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(UploadNormalize, SlashesAndATrailingSeparator) {
    std::string server = GetParam().server;
    std::string directory = GetParam().directory;
    // The server and directory are rewritten in place; FakeNetwork decides which servers count as
    // network folders.
    NormalizeUploadTarget(server, directory, FakeNetwork);
    EXPECT_EQ(server, GetParam().normalServer);
    EXPECT_EQ(directory, GetParam().normalDirectory);
}

// FTP and slash-led servers get backslashes turned into slashes and a non-empty directory gains a
// trailing slash; servers of no connection type are left unchanged, backslashes included.
INSTANTIATE_TEST_SUITE_P(
    Settings, UploadNormalize,
    ::testing::Values(NormalizeCase{"ftp://host", "a/b", "ftp://host", "a/b/"},
                      NormalizeCase{"ftp://host\\x", "a\\b\\", "ftp://host/x", "a/b/"},
                      NormalizeCase{"/net/share", "x", "/net/share", "x/"},
                      NormalizeCase{"/srv\\pictures", "", "/srv/pictures", ""},
                      NormalizeCase{"\\\\srv\\share", "a\\b", "\\\\srv\\share", "a\\b"},
                      NormalizeCase{"c:\\x", "y", "c:\\x", "y"}));

TEST(UploadDestinationName, LosesEverythingUpToItsFirstSeparator) {
    // Only the text up to and including the first separator, backslash or slash, is dropped:
    // "a\\b\\index.htm" keeps "b\\index.htm".
    EXPECT_EQ(StoredDestinationName("index.htm"), "index.htm");
    EXPECT_EQ(StoredDestinationName("a\\index.htm"), "index.htm");
    EXPECT_EQ(StoredDestinationName("a\\b\\index.htm"), "b\\index.htm");
    EXPECT_EQ(StoredDestinationName("web/index.htm"), "index.htm");
}

TEST(NetworkFolder, LocalFoldersAndMissingOnesUnderThemAreNotNetwork) {
    // Uses the real check: a missing path under a local folder and an empty path are both reported
    // as not on a network file system.
    EXPECT_FALSE(qm::IsOnNetworkFileSystem("/tmp"));
    EXPECT_FALSE(qm::IsOnNetworkFileSystem("/tmp/does/not/exist"));
    EXPECT_FALSE(qm::IsOnNetworkFileSystem(""));
}

} // namespace
