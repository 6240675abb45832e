/*
 * Tests CRegistry, a store of Windows-style registry keys and values kept as one text file per
 * root key under the XDG config folder, along with the profile helpers on top of it. The fixture
 * sets XDG_CONFIG_HOME to a fresh temporary folder, so every test starts with no store files.
 * Damaged or oversized content is checked in two ways. KeptAside finds the copies the store sets
 * beside its file. A notice callback installed with qm::InstallUserServices collects reports; each
 * such test clears it again with empty services before checking what it collected.
 */
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/user_services.h"
#include "support/file_text.h"
#include "support/private_mounts.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Levels of a key path are separated by backslashes.
const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// Each test starts from an empty store, also when the cases share one process.
class Registry : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1); }

    qm::test::TempDir m_home;
};
using RegistryProfile = Registry;

// Key paths and value names match without case; writing through another spelling changes the
// existing value, and the file keeps the spelling it was created with.
TEST_F(Registry, KeyAndValueNamesIgnoreCase) {
    CRegistry writer(HKEY_CURRENT_USER);
    ASSERT_TRUE(writer.WriteSubKeyDword("HttpServerPort", 8080, kProgramKey));
    CRegistry reader("software\\MERROWIN\\quillmere", HKEY_CURRENT_USER);
    DWORD port = 0;
    EXPECT_TRUE(reader.ReadDword("HTTPServerPort", port));
    EXPECT_EQ(port, 8080u);

    EXPECT_EQ(reader.WriteDword("HTTPSERVERPORT", 81), ERROR_SUCCESS);
    std::string text = qm::test::ReadFile(qm::RegistryStore::FilePath(HKEY_CURRENT_USER));
    EXPECT_NE(text.find("\"HttpServerPort\"=dword:81"), std::string::npos) << text;
    EXPECT_EQ(text.find("HTTPSERVERPORT"), std::string::npos) << "one value, first spelling";
}

TEST_F(Registry, EveryValueTypeRoundTripsThroughTheFile) {
    // The text holds a backslash, quotes, a newline, a tab, a control byte and bytes above 0x7F,
    // which the file must store and give back unchanged; the binary value holds each byte from 0
    // to 255.
    std::string text = "C:\\Bilder \"Kamera\"\n\tzweite Zeile \x01 \xc3\xa9";
    std::vector<BYTE> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<BYTE>(i);
    }
    {
        CRegistry registry(HKEY_CURRENT_USER);
        // The store is empty, so Create makes the key, and the writes below go into it.
        ASSERT_EQ(registry.Create(kProgramKey), REG_CREATED_NEW_KEY);
        EXPECT_EQ(registry.WriteString("Text", text), ERROR_SUCCESS);
        EXPECT_EQ(registry.WriteString("Empty", ""), ERROR_SUCCESS);
        EXPECT_EQ(registry.WriteDword("Zero", 0), ERROR_SUCCESS);
        EXPECT_EQ(registry.WriteDword("Max", 0xFFFFFFFF), ERROR_SUCCESS);
        EXPECT_EQ(registry.WriteBinary("Bytes", bytes.data(), 256), ERROR_SUCCESS);
        EXPECT_EQ(registry.WriteBinary("NoBytes", nullptr, 0), ERROR_SUCCESS);
        EXPECT_TRUE(registry.WriteBool("Flag", 0x100)); // low eight bits zero: false
        EXPECT_TRUE(registry.WriteBool("OtherFlag", 2));
        EXPECT_TRUE(registry.WriteRect("Pos", 10, 20, 300, 400));
    }
    CRegistry registry(kProgramKey, HKEY_CURRENT_USER);
    EXPECT_EQ(registry.ReadString("Text"), text);
    EXPECT_EQ(registry.ReadString("Empty"), "");
    DWORD value = 7;
    EXPECT_TRUE(registry.ReadDword("Zero", value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(registry.ReadDword("Max", value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    std::vector<BYTE> read(300);
    // size goes in as the buffer's capacity, 300, and comes back as the value's length, 256.
    DWORD size = static_cast<DWORD>(read.size());
    EXPECT_TRUE(registry.ReadBinary("Bytes", read.data(), size));
    ASSERT_EQ(size, 256u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin()));
    // The empty binary value turns a capacity of 10 into 0.
    size = 10;
    EXPECT_TRUE(registry.ReadBinary("NoBytes", read.data(), size));
    EXPECT_EQ(size, 0u);
    bool flag = true;
    EXPECT_TRUE(registry.ReadBool("Flag", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(registry.ReadBool("OtherFlag", flag));
    EXPECT_TRUE(flag);
    RECT rect{};
    EXPECT_TRUE(registry.ReadRect("Pos", rect));
    // A rect is kept as the string RECT(left,top,right,bottom), which ReadString returns as it is.
    EXPECT_EQ(registry.ReadString("Pos"), "RECT(10,20,300,400)");
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 400);
}

// A CRegistry made for a missing key reads nothing and leaves out-parameters as they were, here 5.
// Its plain writes fail with ERROR_PATH_NOT_FOUND, while the SubKey writer creates the key.
TEST_F(Registry, MissingKeyReadsNothingAndPlainWritesFail) {
    CRegistry registry("SOFTWARE\\Nobody", HKEY_CURRENT_USER);
    EXPECT_EQ(registry.ReadString("Value"), "");
    DWORD value = 5;
    EXPECT_FALSE(registry.ReadDword("Value", value));
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(registry.WriteString("Value", "x"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(registry.Open(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(registry.WriteSubKeyString("Value", "x", "SOFTWARE\\Nobody"));
    EXPECT_EQ(registry.ReadString("Value"), "x");
    EXPECT_EQ(registry.Open("SOFTWARE\\Nobody"), ERROR_SUCCESS);
    // Create on the key this object has open gives 0, while a fresh object gets
    // REG_OPENED_EXISTING_KEY.
    EXPECT_EQ(registry.Create("SOFTWARE\\Nobody"), 0u);
    CRegistry other(HKEY_CURRENT_USER);
    EXPECT_EQ(other.Create("SOFTWARE\\Nobody"), REG_OPENED_EXISTING_KEY);
}

// ReadString gives an empty string for a value of 300 characters and the whole of one of 260;
// ReadSubKeyString returns the long one.
TEST_F(Registry, LongStringsReadOnlyThroughTheSubKeyReader) {
    std::string longText(300, 'a');
    CRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.WriteSubKeyString("Long", longText, kProgramKey));
    EXPECT_EQ(registry.ReadString("Long"), "");
    std::string text;
    EXPECT_TRUE(registry.ReadSubKeyString("Long", text));
    EXPECT_EQ(text, longText);
    EXPECT_TRUE(registry.WriteSubKeyString("Fits", std::string(260, 'b')));
    EXPECT_EQ(registry.ReadString("Fits").size(), 260u);
}

// A two-byte binary value is no bool. A rect missing its last number still reads, with that number
// as 0, so RECT(1,2,3,) gives right 3 and bottom 0.
TEST_F(Registry, BoolAndRectReadersRejectOrPadMalformedValues) {
    CRegistry registry(HKEY_CURRENT_USER);
    BYTE two[2] = {1, 0};
    ASSERT_EQ(registry.Create(kProgramKey), REG_CREATED_NEW_KEY);
    registry.WriteBinary("Wide", two, 2);
    registry.WriteString("Short", "RECT(1,2,3,)");
    bool flag = false;
    EXPECT_FALSE(registry.ReadBool("Wide", flag));
    EXPECT_FALSE(registry.ReadBool("Missing", flag));
    RECT rect{9, 9, 9, 9};
    EXPECT_TRUE(registry.ReadRect("Short", rect));
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 0);
    EXPECT_FALSE(registry.ReadRect("Missing", rect));
}

// DeleteKeyTree matches the path without case and removes every level below it, but not the
// sibling whose name only starts the same way. A second call finds nothing and fails, and a write
// through the first object then gets ERROR_KEY_DELETED.
TEST_F(Registry, DeleteValueAndKeyTree) {
    CRegistry registry(HKEY_LOCAL_MACHINE);
    registry.WriteSubKeyString("DisplayName", "Quillmere", "Software\\Uninstall\\Quillmere");
    registry.WriteSubKeyDword("Other", 1, "Software\\Uninstall\\Quillmerex");
    registry.WriteSubKeyDword("Level", 3, "Software\\Uninstall\\Quillmere\\A\\B\\C");
    registry.WriteSubKeyDword("Gone", 3);
    EXPECT_TRUE(registry.DeleteValue("Gone"));
    EXPECT_FALSE(registry.DeleteValue("Gone"));

    EXPECT_TRUE(CRegistry::DeleteKeyTree(HKEY_LOCAL_MACHINE, "software\\uninstall\\quillmere"));
    EXPECT_FALSE(CRegistry::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Uninstall\\Quillmere"));
    CRegistry gone("Software\\Uninstall\\Quillmere\\A", HKEY_LOCAL_MACHINE);
    EXPECT_EQ(gone.Open(), ERROR_FILE_NOT_FOUND);
    CRegistry sibling("Software\\Uninstall\\Quillmerex", HKEY_LOCAL_MACHINE);
    DWORD value = 0;
    EXPECT_TRUE(sibling.ReadDword("Other", value));
    EXPECT_EQ(registry.WriteDword("Level", 1), ERROR_KEY_DELETED);
}

TEST_F(Registry, RootsAreSeparatePrivateFiles) {
    // An empty value name is the key's default value. The two roots keep separate files, so the
    // second write leaves the first alone, and the root's file is open to its owner only.
    CRegistry(HKEY_CLASSES_ROOT).WriteSubKeyString("", "Quillmere.Document", ".qlm");
    CRegistry(HKEY_CURRENT_USER).WriteSubKeyString("", "other", ".qlm");
    std::string value;
    EXPECT_TRUE(CRegistry(HKEY_CLASSES_ROOT).ReadSubKeyString("", value, ".qlm"));
    EXPECT_EQ(value, "Quillmere.Document");
    struct stat info {};
    ASSERT_EQ(stat(qm::RegistryStore::FilePath(HKEY_CLASSES_ROOT).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Two forked children write 40 values each into one key at once, and the parent then needs all 80
// with their numbers, so neither save may drop the other's values. _exit ends each child without
// running the test framework's exit handlers; the exit status carries the child's result.
TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWriters = 2;
    constexpr int kValuesEach = 40;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CRegistry registry(HKEY_CURRENT_USER);
            bool ok = true;
            for (int i = 0; i < kValuesEach; ++i) {
                std::string name = "Writer" + std::to_string(writer) + "_" + std::to_string(i);
                ok = registry.WriteSubKeyDword(name, static_cast<DWORD>(i), kProgramKey) && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CRegistry registry(kProgramKey, HKEY_CURRENT_USER);
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kValuesEach; ++i) {
            DWORD value = 999;
            std::string name = "Writer" + std::to_string(writer) + "_" + std::to_string(i);
            EXPECT_TRUE(registry.ReadDword(name, value)) << name;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
    }
}

// DeepPath(3) is k\k\k; a depth of 0 or 1 gives the name alone.
std::string DeepPath(size_t depth, const std::string& name = "k") {
    std::string path = name;
    for (size_t level = 1; level < depth; ++level) {
        path += "\\" + name;
    }
    return path;
}

// A kept copy is named after the file plus '.damaged-' and more text.
std::vector<std::filesystem::path> KeptAside(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-")) {
            kept.push_back(entry.path());
        }
    }
    return kept;
}

// 'dword:8x' is no number, so the file counts as damaged. The bad value reads as empty, a new
// write still lands, exactly one copy holds the original text, and the one notice names that
// copy's path.
TEST_F(Registry, DamagedFileIsKeptAsideAndReportedOnce) {
    std::filesystem::path file = qm::RegistryStore::FilePath(HKEY_CURRENT_USER);
    std::filesystem::create_directories(file.parent_path());
    const std::string damaged = "[SOFTWARE\\Merrowin\\Quillmere]\n\"Port\"=dword:8x\n";
    std::ofstream(file) << damaged;
    std::vector<std::string> reports;
    qm::InstallUserServices(
        {.notice = [&](const qm::Notice& notice) { reports.push_back(notice.text); }});

    CRegistry registry(kProgramKey, HKEY_CURRENT_USER);
    EXPECT_EQ(registry.ReadString("Port"), "");
    EXPECT_EQ(registry.WriteSubKeyString("Port", "81"), TRUE);
    EXPECT_EQ(registry.ReadString("Port"), "81");
    qm::InstallUserServices({});

    ASSERT_EQ(reports.size(), 1u);
    std::vector<std::filesystem::path> kept = KeptAside(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(qm::test::ReadFile(kept[0]), damaged);
    EXPECT_NE(reports[0].find(kept[0].string()), std::string::npos) << reports[0];
}

// A settings file cut short, emptied or damaged in places still gives every key and value that
// can be read; what was left out is told once, and the whole file is kept beside it.
TEST_F(Registry, ADamagedFileKeepsEveryValueThatReadsAndTellsWhatWasLeftOut) {
    const std::string head = "# settings\n[" + kProgramKey + "]\n\"Open1\"=sz:\"/cams/a.qlm\"\n";
    struct Case {
        const char* what;
        std::string text;
        bool keepsOpen1;
        const char* told;   // a part of the one message
        const char* absent; // a value that must not be read
    };
    // The 256-character header loses only its own values, not the key after it; the length 6 keeps
    // the embedded zero byte of the last case in the string.
    const Case cases[] = {
        {"cut in the middle of a text", head + "\"Open2\"=sz:\"/cams/b.q", true,
         "\"Open2\"=sz:\"/cams/b.q", "Open2"},
        {"cut in the middle of a number", head + "\"HTTPServerPort\"=dword:80", true,
         "\"HTTPServerPort\"=dword:80", "HTTPServerPort"},
        {"empty", "", false, "empty", "Open1"},
        {"a damaged value among good ones", head + "\"Port\"=dword:8x\n\"Open2\"=sz:\"b\"\n", true,
         "\"Port\"=dword:8x", "Port"},
        {"a header no registry could hold, with its values",
         "[a\\" + std::string(256, 'n') + "]\n\"Lost\"=dword:1\n" + head, true, "\"Lost\"=dword:1",
         "Lost"},
        {"bytes that are no text", head + std::string("\x01\xff\x00zz\n", 6), true, "??", "zz"},
    };
    const std::filesystem::path file = qm::RegistryStore::FilePath(HKEY_CURRENT_USER);
    std::filesystem::create_directories(file.parent_path());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // binary and trunc write the case's bytes unchanged over the previous case's file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << test.text;
        std::vector<std::string> reports;
        qm::InstallUserServices(
            {.notice = [&](const qm::Notice& notice) { reports.push_back(notice.text); }});
        CRegistry registry(HKEY_CURRENT_USER);
        // The result is not checked: the empty file has no key to open, while the other cases hold
        // one, and the write below needs a key either way.
        registry.Create(kProgramKey);
        EXPECT_EQ(registry.ReadString("Open1"), test.keepsOpen1 ? "/cams/a.qlm" : "");
        DWORD number = 0;
        EXPECT_TRUE(registry.ReadString(test.absent).empty());
        EXPECT_FALSE(registry.ReadDword(test.absent, number));
        EXPECT_EQ(registry.WriteString("Later", "written"), ERROR_SUCCESS);
        EXPECT_EQ(CRegistry(kProgramKey, HKEY_CURRENT_USER).ReadString("Later"), "written");
        qm::InstallUserServices({});

        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(test.told), std::string::npos) << reports[0];
        const std::vector<std::filesystem::path> kept = KeptAside(file);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(qm::test::ReadFile(kept[0]), test.text);
        EXPECT_NE(reports[0].find(kept[0].string()), std::string::npos) << reports[0];
        // The rewritten file holds only what could be read, so the bad value's text is gone from
        // it.
        EXPECT_EQ(qm::test::ReadFile(file).find(test.absent), std::string::npos)
            << "the file holds what could be read";
        // Removing the copies lets the next case count from zero.
        for (const auto& path : kept) {
            std::filesystem::remove(path);
        }
    }
}

// A read-only or a full settings folder: every key still opens and reads, and each write is
// refused with its reason while the file stays as it was.
TEST_F(Registry, AReadOnlyOrFullFolderStillReadsAndRefusesWritesWithTheirReason) {
    // When RunInPrivateMounts returns true, the test stops here in this process.
    if (qm::test::RunInPrivateMounts()) {
        return;
    }
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        setenv("XDG_CONFIG_HOME", (m_home / (full ? "full" : "read-only")).c_str(), 1);
        const std::filesystem::path file = qm::RegistryStore::FilePath(HKEY_CURRENT_USER);
        if (full) {
            // A 64 KiB disk over the settings folder lets FillDisk later leave no room.
            qm::test::MountSmallDisk(file.parent_path(), 64 * 1024);
        }
        ASSERT_TRUE(
            CRegistry(HKEY_CURRENT_USER).WriteSubKeyString("Open1", "/cams/a.qlm", kProgramKey));
        // The text after one good write is what every refused write must leave in place.
        const std::string before = qm::test::ReadFile(file);
        if (full) {
            qm::test::FillDisk(file.parent_path());
        } else {
            qm::test::MakeReadOnly(file.parent_path());
        }
        const LONG refused = full ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;

        CRegistry key(HKEY_CURRENT_USER);
        EXPECT_EQ(key.Create(kProgramKey), REG_OPENED_EXISTING_KEY);
        EXPECT_EQ(key.ReadString("Open1"), "/cams/a.qlm");
        EXPECT_EQ(key.WriteString("Open2", "/cams/b.qlm"), refused);
        EXPECT_EQ(qm::RegistryStore::CheckWritable(HKEY_CURRENT_USER), refused);
        // Making a new key is refused too, as the 0 disposition shows, while the existing key
        // still opens.
        EXPECT_EQ(CRegistry(HKEY_CURRENT_USER).Create(kProgramKey + "\\New"), 0u);
        EXPECT_EQ(qm::test::ReadFile(file), before);
        const std::string reason = qm::RegistryStore::DescribeError(refused);
        EXPECT_NE(reason.find(file.parent_path().string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(full ? "is full" : "is read-only"), std::string::npos) << reason;
    }
}

// The file starts with one key 500 levels deep. Then a value is written at level 250, the deep
// value is changed and a second 500-level key is made. After that the file must stay under four
// times its first size, which fails if each level above a key gets its own header. Every level
// above still opens, and nothing is set aside.
TEST_F(Registry, DeepKeyIsWrittenOnceNotOncePerLevel) {
    std::filesystem::path file = qm::RegistryStore::FilePath(HKEY_CURRENT_USER);
    std::filesystem::create_directories(file.parent_path());
    const std::string deep = DeepPath(500);
    std::ofstream(file) << "[" << deep << "]\n\"Depth\"=dword:500\n";
    const auto original = std::filesystem::file_size(file);

    CRegistry registry(HKEY_CURRENT_USER);
    DWORD depth = 0;
    ASSERT_TRUE(registry.ReadSubKeyDword("Depth", depth, deep));
    EXPECT_EQ(depth, 500u);
    ASSERT_TRUE(registry.WriteSubKeyDword("Middle", 250, DeepPath(250)));
    ASSERT_TRUE(registry.WriteSubKeyDword("Depth", 501, deep));
    EXPECT_EQ(registry.Create(DeepPath(500, "e")), REG_CREATED_NEW_KEY);

    // Three keys of at most 500 levels: about three times the one of the original file.
    EXPECT_LT(std::filesystem::file_size(file), 4 * original)
        << qm::test::ReadFile(file).substr(0, 400);
    CRegistry reader(HKEY_CURRENT_USER);
    EXPECT_TRUE(reader.ReadSubKeyDword("Depth", depth, deep));
    EXPECT_EQ(depth, 501u);
    EXPECT_TRUE(reader.ReadSubKeyDword("Middle", depth, DeepPath(250)));
    EXPECT_EQ(depth, 250u);
    EXPECT_EQ(reader.Open(DeepPath(499)), ERROR_SUCCESS) << "the levels above stay keys";
    EXPECT_EQ(reader.Open(DeepPath(500, "e")), ERROR_SUCCESS) << "an empty key stays";
    EXPECT_TRUE(KeptAside(file).empty());
}

// Up to 512 levels, names of 255 characters and paths of 32767 characters load. One more of any of
// these makes the file damaged, reported once and kept aside, and the key then neither reads nor
// can be created. 128 names of 255 characters with 127 backslashes make 128 × 255 + 127 = 32767
// characters; the extra '\r' brings the path to 32769.
TEST_F(Registry, KeyBeyondTheRegistryLimitsDamagesTheFile) {
    struct Case {
        const char* what;
        std::string path;
        bool allowed;
    };
    const Case cases[] = {
        {"512 levels", DeepPath(512), true},
        {"513 levels", DeepPath(513), false},
        {"600 levels", DeepPath(600), false},
        {"a name of 255 characters", "a\\" + std::string(255, 'n'), true},
        {"a name of 256 characters", "a\\" + std::string(256, 'n'), false},
        {"a path of 32767 characters", DeepPath(128, std::string(255, 'p')), true},
        {"a longer path", DeepPath(128, std::string(255, 'p')) + "\\r", false},
    };
    std::filesystem::path file = qm::RegistryStore::FilePath(HKEY_CURRENT_USER);
    std::filesystem::create_directories(file.parent_path());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string text = "[" + test.path + "]\n\"Value\"=dword:7\n";
        std::ofstream(file) << text;
        size_t reports = 0;
        qm::InstallUserServices({.notice = [&](const qm::Notice&) { ++reports; }});
        CRegistry registry(HKEY_CURRENT_USER);
        DWORD value = 0;
        EXPECT_EQ(registry.ReadSubKeyDword("Value", value, test.path), test.allowed);
        // A nonzero disposition from Create means the key opened or was made.
        EXPECT_EQ(CRegistry(HKEY_CURRENT_USER).Create(test.path) != 0, test.allowed);
        qm::InstallUserServices({});
        std::vector<std::filesystem::path> kept = KeptAside(file);
        if (test.allowed) {
            EXPECT_EQ(reports, 0u);
            EXPECT_TRUE(kept.empty());
        } else {
            EXPECT_EQ(reports, 1u);
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(qm::test::ReadFile(kept[0]), text);
        }
        for (const auto& path : kept) {
            std::filesystem::remove(path);
        }
    }
}

// Each section is a subkey of the profile key, so the entry reads back at kProgramKey\Recent File
// List. GetProfileInt returns an unsigned value, so the -2 written comes back in its unsigned form
// and is cast to int.
TEST_F(RegistryProfile, EntriesLiveInSectionsOfTheProgramKey) {
    qm::SetProfileKey(kProgramKey);
    EXPECT_EQ(qm::GetProfileString("Recent File List", "File1", "none"), "none");
    EXPECT_EQ(qm::GetProfileInt("Settings", "Bars", 4), 4u);
    EXPECT_TRUE(qm::WriteProfileString("Recent File List", "File1", "/home/u/Cam1.qlm"));
    EXPECT_TRUE(qm::WriteProfileInt("Settings", "Bars", -2));
    EXPECT_EQ(qm::GetProfileString("Recent File List", "File1"), "/home/u/Cam1.qlm");
    EXPECT_EQ(static_cast<int>(qm::GetProfileInt("Settings", "Bars", 0)), -2);
    std::string text;
    EXPECT_TRUE(CRegistry(HKEY_CURRENT_USER)
                    .ReadSubKeyString("File1", text, kProgramKey + "\\Recent File List"));
    EXPECT_TRUE(qm::DeleteProfileEntry("Recent File List", "File1"));
    EXPECT_EQ(qm::GetProfileString("Recent File List", "File1", "none"), "none");
}

} // namespace
