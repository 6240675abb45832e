/*
 * Tests the update check: the byte-wise version comparison, applying a downloaded [RegUpdate]
 * section to values under the program key, the size and binary checks on information files,
 * detached signature checks against the openssl program, and the download paths of
 * AutoUpdateThread, CheckUpdateInformation and DownloadAndStartSetup. The fixtures build on one
 * another: SignatureTest makes keys and a signed file, UpdateDownloadTest adds a Python HTTP peer
 * and a temporary program folder, and SetupDownloadTest serves signed, re-signed, altered and
 * unsigned setup scripts. The peer logs each path it is asked for, which the tests read back from
 * /requests.
 */
#include "engine/ini_file.h"
#include "netservices/update_check.h"
#include "netservices/update_signature.h"
#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/registry_store.h"
#include "platform/user_services.h"
#include "support/file_text.h"
#include "support/peer_process.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using qm::test::PeerProcess;
using qm::test::TempDir;
namespace fs = std::filesystem;

constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Quillmere";

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

CRegistry ProgramKey() {
    CRegistry key(HKEY_CURRENT_USER);
    // Create opens the key, making it if it does not exist.
    key.Create(kProgramKey);
    return key;
}

// The raw bytes of the store file allow a test to prove that nothing in the store changed.
std::string StoreBytes() {
    return qm::test::ReadFile(qm::RegistryStore::FilePath(HKEY_CURRENT_USER));
}

bool RunTool(const std::vector<std::string>& arguments) {
    // True only if the tool exits with 0 within 60 seconds.
    return qm::RunChildProcess(arguments, "", 60s).ExitedWith(0);
}

TEST(UpdateVersionTest, NewerIsAByteWiseComparison) {
    struct Row {
        const char* own;
        const char* remote;
        bool newer;
    };
    // Comparison is by bytes: "1.10" is not newer than "1.9" because '1' sorts before '9', while
    // "1.9a" is newer than "1.9" because it is longer and has "1.9" as its start.
    constexpr Row kRows[] = {
        {"1.9", "1.10", false}, {"1.9", "2.0", true},  {"1.9", "", false},
        {"1.9", "1.9", false},  {"1.9", "1.9a", true}, {"2.0", "1.9", false},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(IsNewerVersion(row.own, row.remote), row.newer) << row.own << " " << row.remote;
    }
}

class RegUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        // Known starting values let tests see UpdateInfo being replaced or removed while
        // HTTPServer stays as it is.
        ProgramKey().WriteString("UpdateInfo", "http://old.test/new.htm");
        ProgramKey().WriteDword("HTTPServer", 0);
    }
    void Apply(const std::string& text) {
        WriteFile(m_dir / "info.ini", text);
        RegUpdate((m_dir / "info.ini").string());
    }

    TempDir m_dir;
};

TEST_F(RegUpdateTest, SetsTheUpdateValuesInAnyCaseAndDeletesEmptyOnes) {
    // Names match in any case and spaces around the equals sign are trimmed; an empty value
    // removes UpdateInfo.
    Apply("[General]\r\nVersion=2.0\r\n[RegUpdate]\r\niniLOCATION = http://a.test/info.ini\r\n"
          "IniLocation2=http://b.test/info.ini\r\nIniLocation3 =  http://c.test/info.ini\r\n"
          "UpdateLocation= http://d.test/setup\r\nUpdateInfo =\r\n");
    CRegistry key(kProgramKey, HKEY_CURRENT_USER);
    EXPECT_EQ(key.ReadString("IniLocation"), "http://a.test/info.ini");
    EXPECT_EQ(key.ReadString("IniLocation2"), "http://b.test/info.ini");
    EXPECT_EQ(key.ReadString("IniLocation3"), "http://c.test/info.ini");
    EXPECT_EQ(key.ReadString("UpdateLocation"), "http://d.test/setup");
    EXPECT_EQ(key.ReadString("UpdateInfo"), "");
}

TEST_F(RegUpdateTest, OtherNamesAndLinesLeaveTheStoreAsItWas) {
    // Each file has a name outside the accepted set, a line in the wrong section, a malformed
    // line, a NUL byte or a binary header; none may change the store.
    const char* const kFiles[] = {
        "[RegUpdate]\n=x\n",
        "[RegUpdate]\n[Other]\nIniLocation = http://evil.test/\n",
        "[RegUpdate]\nHTTPServer = 1\n",
        "[RegUpdate]\nHttpServerRoot = /\n",
        "[RegUpdate]\nUpdatePublicKey = x\n",
        "[RegUpdate]\nno equals sign\n",
        "[General]\nIniLocation = http://evil.test/\n",
        "[RegUpdate]\r\nIniLocation = http://evil.test/\0\r\n",
        "\x89PNG\r\n\x1a\n[RegUpdate]\nIniLocation = http://evil.test/\n",
    };
    const std::string before = StoreBytes();
    for (const char* file : kFiles) {
        // char_traits length stops at the first NUL, so for kFiles[7] the literal is cut there and
        // a single NUL byte is appended in its place.
        Apply(std::string(file, file + std::char_traits<char>::length(file)) +
              (file == kFiles[7] ? std::string("\0", 1) : std::string()));
        EXPECT_EQ(StoreBytes(), before) << file;
    }
    // Content plus kMaxUpdateInfoBytes spaces exceeds the limit, so the whole file is refused,
    // even its valid line.
    Apply("[RegUpdate]\nIniLocation=http://ok.test/\n" + std::string(kMaxUpdateInfoBytes, ' '));
    EXPECT_EQ(StoreBytes(), before) << "a file above the limit";
}

TEST(UpdateInfoTest, BinaryOrHugeFilesAreRefused) {
    TempDir dir;
    struct Row {
        std::string bytes;
        bool loads;
    };
    // The limit is inclusive: kMaxUpdateInfoBytes bytes load, one byte more does not. The 23-byte
    // row ends with a NUL and is refused.
    const Row kRows[] = {
        {"[General]\nVersion=2.0\n", true},
        {std::string("[General]\nVersion=2.0\n\0", 23), false},
        {std::string(kMaxUpdateInfoBytes + 1, 'x'), false},
        {std::string(kMaxUpdateInfoBytes, 'x'), true},
    };
    for (const Row& row : kRows) {
        WriteFile(dir / "info.ini", row.bytes);
        CIniFile info;
        EXPECT_EQ(LoadUpdateInfo((dir / "info.ini").string(), info), row.loads) << row.bytes.size();
    }
    CIniFile info;
    EXPECT_FALSE(LoadUpdateInfo((dir / "missing.ini").string(), info));
}

// Keys and signatures come from the openssl program, which also judges every row.
class SignatureTest : public testing::Test {
protected:
    void SetUp() override {
        // An RSA key and an EC key, so verification is checked with both key types.
        ASSERT_TRUE(RunTool({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt",
                             "rsa_keygen_bits:2048", "-out", Path("good.key")}));
        ASSERT_TRUE(RunTool(
            {"openssl", "pkey", "-in", Path("good.key"), "-pubout", "-out", Path("good.pub")}));
        ASSERT_TRUE(RunTool({"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout",
                             "-out", Path("other.key")}));
        ASSERT_TRUE(RunTool(
            {"openssl", "pkey", "-in", Path("other.key"), "-pubout", "-out", Path("other.pub")}));
        // A file of more than 200000 bytes, so a signature over only part of it would not match.
        WriteFile(m_dir / "setup", "#!/bin/sh\nexit 0\n" + std::string(200000, '#'));
        Sign("setup", "good.key", "setup.sig");
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    void Sign(const std::string& file, const std::string& key, const std::string& signature) {
        ASSERT_TRUE(RunTool({"openssl", "dgst", "-sha256", "-sign", Path(key), "-out",
                             Path(signature), Path(file)}));
    }
    bool OpensslAgrees(const std::string& file, const std::string& signature,
                       const std::string& key) const {
        return RunTool({"openssl", "dgst", "-sha256", "-verify", Path(key), "-signature",
                        Path(signature), Path(file)});
    }

    TempDir m_dir;
};

TEST_F(SignatureTest, OnlyTheRightKeysSignatureOfTheWholeFileVerifies) {
    std::string flipped = qm::test::ReadFile(m_dir / "setup");
    // One bit flipped at offset 100, well within the signed file.
    flipped[100] ^= 1;
    WriteFile(m_dir / "flipped", flipped);
    WriteFile(m_dir / "cut", flipped.substr(0, flipped.size() / 2));
    Sign("setup", "other.key", "other.sig");
    WriteFile(m_dir / "garbage.sig", "not a signature at all");
    WriteFile(m_dir / "empty.sig", "");
    WriteFile(m_dir / "garbage.pub",
              "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    WriteFile(m_dir / "empty.pub", "");
    struct Row {
        const char* file;
        const char* signature;
        const char* key;
        bool valid;
    };
    constexpr Row kRows[] = {
        {"setup", "setup.sig", "good.pub", true},     {"flipped", "setup.sig", "good.pub", false},
        {"cut", "setup.sig", "good.pub", false},      {"setup", "other.sig", "good.pub", false},
        {"setup", "other.sig", "other.pub", true},    {"setup", "setup.sig", "other.pub", false},
        {"setup", "garbage.sig", "good.pub", false},  {"setup", "empty.sig", "good.pub", false},
        {"setup", "setup.sig", "garbage.pub", false}, {"setup", "setup.sig", "empty.pub", false},
        {"missing", "setup.sig", "good.pub", false},
    };
    for (const Row& row : kRows) {
        const bool ours =
            VerifyDetachedSignature(Path(row.file), qm::test::ReadFile(m_dir / row.signature),
                                    qm::test::ReadFile(m_dir / row.key));
        EXPECT_EQ(ours, row.valid) << row.file << " " << row.signature << " " << row.key;
        // openssl judges every row too, so each expected result is confirmed by a second verifier.
        EXPECT_EQ(OpensslAgrees(row.file, row.signature, row.key), row.valid)
            << row.file << " " << row.signature << " " << row.key;
    }
}

// python3 serves the test's own "info.ini" and setup files; the program folder is a temporary one.
class UpdateDownloadTest : public SignatureTest {
protected:
    void SetUp() override {
        SignatureTest::SetUp();
        // Without these proxy variables, requests go straight to the loopback peer.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(name);
        }
        qm::SetProfileKey(kProgramKey);
        m_place.folder = m_program.Path().string() + "/";
        m_place.ownVersion = "1.9";
        m_place.builtInAddresses = {};
        WriteFile(m_served / "new.ini", "[General]\r\nVersion=2.0\r\n");
        // Version 1.10 counts as not newer than 1.9 by the byte-wise rule.
        WriteFile(m_served / "same.ini", "[General]\r\nVersion=1.10\r\n");
        WriteFile(m_served / "noversion.ini", "[General]\r\nName=x\r\n");
        m_peer = std::make_unique<PeerProcess>(qm::test::HttpPeerArguments(m_served.Path()));
        ASSERT_GT(m_peer->Port(), 0);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_peer->Port()) + path;
    }
    std::string Requests() const {
        TempDir scratch;
        const std::string file = (scratch / "requests").string();
        // The peer answers /requests with the paths it has been asked for so far, one per line.
        EXPECT_TRUE(RunTool({"curl", "-s", "-o", file, Url("/requests")}));
        return qm::test::ReadFile(file);
    }
    std::string InfoFile() const { return qm::test::ReadFile(m_place.InfoFile()); }

    TempDir m_served;
    TempDir m_program;
    UpdateCheckPlace m_place;
    std::unique_ptr<PeerProcess> m_peer;
    // Shared with AutoUpdateThread, which sets the state and can be stopped through the cancel
    // flag.
    std::atomic<int> m_state{0};
    std::atomic<bool> m_cancel{false};
};

TEST_F(UpdateDownloadTest, ThreadTriesTheStoredAddressesInOrderAndAsksForANewerVersion) {
    ProgramKey().WriteString("IniLocation", Url("/status/404"));
    ProgramKey().WriteString("IniLocation2", "");
    // The empty IniLocation2 is skipped without a request, and because moves.ini answers, the
    // built-in address is never tried.
    ProgramKey().WriteString("IniLocation3", Url("/moves.ini"));
    WriteFile(m_served / "moves.ini",
              "[General]\r\nVersion=2.0\r\n[RegUpdate]\r\nUpdateInfo = http://new.test/\r\n");
    m_place.builtInAddresses = {Url("/same.ini")};
    std::string asked;
    int opened = 0;
    AutoUpdateThread(m_place, m_state, m_cancel,
                     {[&](const std::string& question) {
                          asked = question;
                          // The state is already kUpdateFound when the question is asked.
                          EXPECT_EQ(m_state.load(), kUpdateFound);
                          return qm::IDOK;
                      },
                      [&] { ++opened; }});
    EXPECT_NE(asked.find("Your Version: 1.9\nNew version : 2.0"), std::string::npos) << asked;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(m_state.load(), kUpdateFound);
    EXPECT_EQ(Requests(), "/status/404\n/moves.ini\n");
    EXPECT_EQ(InfoFile(), qm::test::ReadFile(m_served / "moves.ini"));
    // The saved information's [RegUpdate] section is applied as well.
    EXPECT_EQ(CRegistry(kProgramKey, HKEY_CURRENT_USER).ReadString("UpdateInfo"),
              "http://new.test/");
}

TEST_F(UpdateDownloadTest, BuiltInAddressesComeAfterTheStoredOnesAndCancelClearsTheState) {
    ProgramKey().WriteString("IniLocation", Url("/status/500"));
    // The empty built-in address is skipped; the failed ones are tried in turn until new.ini
    // answers.
    m_place.builtInAddresses = {"", Url("/missing.ini"), Url("/new.ini")};
    int opened = 0;
    AutoUpdateThread(m_place, m_state, m_cancel,
                     {[](const std::string&) { return qm::IDCANCEL; }, [&] { ++opened; }});
    EXPECT_EQ(opened, 0);
    // Cancelling the question opens nothing and resets the state to 0.
    EXPECT_EQ(m_state.load(), 0);
    EXPECT_EQ(Requests(), "/status/500\n/missing.ini\n/new.ini\n");
}

TEST_F(UpdateDownloadTest, ThreadIsSilentWhenNothingAnswersOrNothingIsNewer) {
    // An older saved file, version 0.1, is present, yet when every download fails the thread still
    // asks nothing.
    WriteFile(m_place.InfoFile(), "[General]\r\nVersion=0.1\r\n");
    const std::vector<std::vector<std::string>> kAddressLists = {
        {Url("/status/404"), Url("/empty")},
        {Url("/same.ini")},
        {Url("/noversion.ini")},
    };
    for (const auto& addresses : kAddressLists) {
        m_place.builtInAddresses = addresses;
        int asked = 0;
        AutoUpdateThread(m_place, m_state, m_cancel,
                         {[&](const std::string&) { return ++asked, qm::IDOK; }, [] {}});
        EXPECT_EQ(asked, 0) << addresses.front();
        EXPECT_EQ(m_state.load(), 0);
    }
}

TEST_F(UpdateDownloadTest, ACutOrFailedDownloadLeavesTheLastGoodInformation) {
    WriteFile(m_served / "long.ini", "[General]\r\nVersion=3.0\r\n" + std::string(20000, ';'));
    WriteFile(m_place.InfoFile(), "[General]\r\nVersion=1.0\r\n");
    // Cut, missing and empty answers all count as no information and keep the saved file.
    for (const char* path : {"/cut/long.ini?length=1", "/status/404", "/empty"}) {
        m_place.builtInAddresses = {Url(path)};
        EXPECT_EQ(CheckUpdateInformation(m_place, nullptr, nullptr).outcome,
                  UpdateInfoResult::Outcome::NoInformation)
            << path;
        EXPECT_EQ(InfoFile(), "[General]\r\nVersion=1.0\r\n") << path;
    }
    // Only the saved information may remain in the program folder.
    for (const auto& entry : fs::directory_iterator(m_program.Path())) {
        EXPECT_EQ(entry.path().filename(), "info.ini") << "a temporary file was left behind";
    }
}

TEST_F(UpdateDownloadTest, DialogCheckComparesAndAppliesTheRegistrySection) {
    WriteFile(m_served / "moves.ini",
              "[General]\r\nVersion=1.10\r\n[RegUpdate]\r\nUpdateInfo=http://new.test/\r\n");
    struct Row {
        const char* path;
        UpdateInfoResult::Outcome outcome;
    };
    const Row kRows[] = {
        {"/new.ini", UpdateInfoResult::Outcome::NewerVersion},
        {"/moves.ini", UpdateInfoResult::Outcome::UpToDate},
        {"/noversion.ini", UpdateInfoResult::Outcome::UpToDate},
    };
    for (const Row& row : kRows) {
        // Each row replaces the stored address, so the row's path is the one read first.
        ProgramKey().WriteString("IniLocation", Url(row.path));
        EXPECT_EQ(CheckUpdateInformation(m_place, nullptr, nullptr).outcome, row.outcome)
            << row.path;
    }
    // moves.ini is not newer, yet its [RegUpdate] section was applied.
    EXPECT_EQ(CRegistry(kProgramKey, HKEY_CURRENT_USER).ReadString("UpdateInfo"),
              "http://new.test/");
}

TEST_F(UpdateDownloadTest, HugeInformationIsNotKept) {
    WriteFile(m_served / "huge.ini", std::string(kMaxUpdateInfoBytes + 10, 'x'));
    m_place.builtInAddresses = {Url("/huge.ini")};
    EXPECT_EQ(CheckUpdateInformation(m_place, nullptr, nullptr).outcome,
              UpdateInfoResult::Outcome::NoInformation);
    // An over-limit download is not written as the information file.
    EXPECT_FALSE(fs::exists(m_place.InfoFile()));
}

// The fake setup records each start in a file beside it.
class SetupDownloadTest : public UpdateDownloadTest {
protected:
    void SetUp() override {
        UpdateDownloadTest::SetUp();
        // The script appends a line to runs each time it starts, so the tests can count starts.
        const std::string script = "#!/bin/sh\necho started >> '" + Path("runs") + "'\n";
        WriteFile(m_served / "setup", script);
        // A copy outside the served folder is what gets signed; its signature is then served
        // beside the altered or differently signed copies.
        WriteFile(m_dir / "served-setup", script);
        Sign("served-setup", "good.key", "served-setup.sig");
        fs::copy_file(m_dir / "served-setup.sig", m_served / "setup.sig");
        Sign("served-setup", "other.key", "other.sig");
        WriteFile(m_served / "other-signed", script);
        fs::copy_file(m_dir / "other.sig", m_served / "other-signed.sig");
        std::string flipped = script;
        // Flipping one bit of the fourth byte alters the script after it was signed.
        flipped[3] ^= 1;
        WriteFile(m_served / "flipped", flipped);
        fs::copy_file(m_dir / "served-setup.sig", m_served / "flipped.sig");
        WriteFile(m_served / "unsigned", script);
        fs::copy_file(m_dir / "served-setup.sig", m_served / "cut.sig");
        WriteFile(m_served / "cut", script);
    }
    std::string Runs() const {
        // The setup runs detached: give it a moment to write its line.
        qm::test::WaitFor([&] { return fs::exists(m_dir / "runs"); }, 60s);
        return qm::test::ReadFile(m_dir / "runs");
    }

    SetupOutcome Download(const std::string& path, const std::string& key) {
        ProgramKey().WriteString("UpdateLocation", Url(path));
        if (key.empty()) {
            // An empty key name removes the stored public key, leaving nothing to verify against.
            CRegistry(kProgramKey, HKEY_CURRENT_USER).DeleteValue("UpdatePublicKey");
        } else {
            ProgramKey().WriteString("UpdatePublicKey", qm::test::ReadFile(m_dir / key));
        }
        std::string address;
        return DownloadAndStartSetup(m_place, nullptr, nullptr, address);
    }
};

TEST_F(SetupDownloadTest, AVerifiedSetupBecomesThePrivateProgramAndRunsOnce) {
    ASSERT_EQ(Download("/setup", "good.pub"), SetupOutcome::Started);
    EXPECT_EQ(Runs(), "started\n");
    struct stat info {};
    ASSERT_EQ(::stat(m_place.SetupFile().c_str(), &info), 0);
    // Only the owner may read, write or run the saved setup.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SetupDownloadTest, NothingRunsWithoutAValidSignature) {
    struct Row {
        const char* path;
        const char* key;
        SetupOutcome outcome;
    };
    const Row kRows[] = {
        {"/flipped", "good.pub", SetupOutcome::NotGenuine},
        {"/other-signed", "good.pub", SetupOutcome::NotGenuine},
        {"/unsigned", "good.pub", SetupOutcome::NotGenuine},
        {"/setup", "", SetupOutcome::NotGenuine},
        {"/setup", "other.pub", SetupOutcome::NotGenuine},
        {"/cut/cut", "good.pub", SetupOutcome::NotGenuine},
        {"/cut/cut?length=1", "good.pub", SetupOutcome::DownloadFailed},
        {"/status/404", "good.pub", SetupOutcome::DownloadFailed},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(Download(row.path, row.key), row.outcome) << row.path << " " << row.key;
        // A refused or failed download leaves no setup file behind.
        EXPECT_FALSE(fs::exists(m_place.SetupFile())) << row.path;
    }
    // The program folder is left with no files at all.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_program.Path()), fs::directory_iterator()), 0);
    std::string address;
    CRegistry(kProgramKey, HKEY_CURRENT_USER).DeleteValue("UpdateLocation");
    // With no UpdateLocation there is nothing to download.
    EXPECT_EQ(DownloadAndStartSetup(m_place, nullptr, nullptr, address), SetupOutcome::NoAddress);
    // No row ever started the script.
    EXPECT_FALSE(fs::exists(m_dir / "runs"));
}

} // namespace
