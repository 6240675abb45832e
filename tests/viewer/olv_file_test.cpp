/*
 * Tests CArchive's counted-string form and OrlendisDocData's Store and Load on it. Bytes builds a
 * byte string from integer values, so expected file contents can be written out byte by byte. The
 * cases trace each length form, damaged lengths, the exact field order after the password, and
 * loading older files. They also cover a password that does not open and cut files, which must
 * leave the target untouched.
 */
#include "platform/protected_password.h"
#include "support/temp_dir.h"
#include "viewer/archive.h"
#include "viewer/orlendis_doc_data.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

TEST(OlvArchive, CountedStringsTakeTheLengthFormOfTheirSize) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    // Traced: 254 fits the length byte 0xFE; 255 needs 0xFF and 16-bit 0x00FF; 300 is 0x012C,
    // stored 2C 01; 65534 would be the wide marker, so it takes 0xFF, 0xFFFF and 32-bit FE FF 00
    // 00.
    const Case cases[] = {
        {0, Bytes({0x00})},
        {9, Bytes({0x09})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {300, Bytes({0xFF, 0x2C, 0x01})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        qm::CArchive storing;
        std::string text(c.length, 's');
        storing.WriteString(text);
        EXPECT_EQ(storing.Bytes(), c.prefix + text) << c.length;

        qm::CArchive loading(storing.Bytes());
        std::string read;
        EXPECT_TRUE(loading.ReadString(read)) << c.length;
        EXPECT_EQ(read, text);
        EXPECT_TRUE(loading.AtEnd());
    }
}

TEST(OlvArchive, DamagedLengthsFailTheRead) {
    // Traced: nothing at all; length 5 with two bytes; an escape with one byte of its 16-bit
    // length; 0xFFFE, the rejected wide marker; 32-bit 0x00010001 (65537), above kMaxStringLength;
    // and 32-bit 0xFFFFFFFF.
    const std::string cases[] = {
        "",
        Bytes({0x05, 'a', 'b'}),
        Bytes({0xFF, 0x01}),
        Bytes({0xFF, 0xFE, 0xFF}),
        Bytes({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00}),
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
    };
    for (const std::string& bytes : cases) {
        qm::CArchive loading(bytes);
        std::string read;
        EXPECT_FALSE(loading.ReadString(read)) << bytes.size();
        // A failed read leaves the archive failed, not just that one call.
        EXPECT_TRUE(loading.Failed());
    }
}

class OlvFile : public testing::Test {
protected:
    static std::string Stored(const qm::OrlendisDocData& data, const RECT& window) {
        qm::CArchive archive;
        EXPECT_TRUE(data.Store(archive, window));
        return archive.Bytes();
    }
};

TEST_F(OlvFile, FieldsFollowThePasswordInFileOrder) {
    qm::OrlendisDocData data;
    data.server = "localhost";
    data.cameraNumber = 3;
    data.rate = 50;
    data.password = "secret";
    std::string bytes = Stored(data, {10, 20, 650, 500});

    qm::CArchive archive(bytes);
    std::string password;
    ASSERT_TRUE(archive.ReadString(password));
    // The password is stored first and protected for the user, so its clear text appears nowhere
    // in the bytes.
    EXPECT_TRUE(qm::IsProtectedForUser(password));
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    // 34 bytes: "localhost" with its one length byte (10), then six 32-bit fields: camera 3, rate
    // 50 and the window edges 10, 20, 650 (0x028A) and 500 (0x01F4) in RECT order.
    std::string rest = bytes.substr(bytes.size() - 34);
    EXPECT_EQ(rest,
              Bytes({0x09, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't',  3, 0, 0, 0,    50, 0, 0,
                     0,    10,  0,   0,   0,   20,  0,   0,   0,   0x8A, 2, 0, 0, 0xF4, 1,  0, 0}));
}

TEST_F(OlvFile, StoredFileLoadsBack) {
    qm::OrlendisDocData data;
    // A 300-character server takes the 16-bit length form, and the window has a negative left
    // edge.
    data.server = std::string(300, 'h');
    data.cameraNumber = 20;
    data.rate = 0;
    data.password = "a+b&c=d #%";
    RECT window{-5, 7, 800, 600};
    qm::CArchive archive(Stored(data, window));
    qm::OrlendisDocData loaded;
    RECT loadedWindow{};
    ASSERT_TRUE(loaded.Load(archive, loadedWindow));
    EXPECT_EQ(loaded.server, data.server);
    EXPECT_EQ(loaded.password, data.password);
    EXPECT_EQ(loaded.cameraNumber, 20);
    EXPECT_EQ(loaded.rate, 0);
    EXPECT_EQ(loadedWindow.left, -5);
    EXPECT_EQ(loadedWindow.bottom, 600);
}

TEST_F(OlvFile, ClearPasswordOfOlderFilesOpensAndValuesAreClamped) {
    qm::CArchive older;
    older.WriteString("plain");
    older.WriteString("cam.example");
    older.WriteInt32(99);
    older.WriteInt32(-4);
    // An older file holds the clear password; the camera 99 loads as 20 and the rate -4 as 0.
    for (int edge : {0, 0, 100, 100}) {
        older.WriteInt32(edge);
    }
    qm::CArchive archive(older.Bytes());
    qm::OrlendisDocData loaded;
    RECT window{};
    ASSERT_TRUE(loaded.Load(archive, window));
    EXPECT_EQ(loaded.password, "plain");
    EXPECT_EQ(loaded.cameraNumber, 20);
    EXPECT_EQ(loaded.rate, 0);
}

TEST_F(OlvFile, PasswordThatDoesNotOpenLoadsEmpty) {
    qm::OrlendisDocData data;
    data.password = "secret";
    std::string bytes = Stored(data, {});
    // Flipping one bit early in the stored password keeps its length intact but stops it opening;
    // Load still succeeds and gives an empty password.
    bytes[6] ^= 0x40;
    qm::CArchive archive(bytes);
    qm::OrlendisDocData loaded;
    RECT window{};
    ASSERT_TRUE(loaded.Load(archive, window));
    EXPECT_EQ(loaded.password, "");
    // The server was never set, so "localhost" is the default OrlendisDocData holds.
    EXPECT_EQ(loaded.server, "localhost");
}

TEST_F(OlvFile, CutFileLeavesTheDocumentAsItWas) {
    qm::OrlendisDocData data;
    data.server = "remote";
    std::string bytes = Stored(data, {1, 2, 3, 4});
    // Cuts at 0, 1, half and one byte short all fail, and both the document and the window keep
    // what they held before.
    for (size_t cut : {size_t{0}, size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
        qm::CArchive archive(bytes.substr(0, cut));
        qm::OrlendisDocData loaded;
        RECT window{9, 9, 9, 9};
        EXPECT_FALSE(loaded.Load(archive, window)) << cut;
        EXPECT_EQ(loaded.server, "localhost");
        EXPECT_EQ(window.left, 9);
    }
}

} // namespace
