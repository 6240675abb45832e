#include "netservices/net_messenger.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "support/udp_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using qm::test::UdpListener;

constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Quillmere";

// What a messenger datagram carries, read the way a receiver reads it: the NetBIOS datagram
// header of RFC 1002 section 4.4.1, two first-level encoded names (RFC 1001 section 14.1), an
// SMB transaction request whose setup words say "mailslot write".
struct MessengerDatagram {
    int messageType = 0;
    std::string sourceName;
    int sourceSuffix = 0;
    std::string destinationName;
    int destinationSuffix = 0;
    std::string mailslot;
    std::vector<std::string> strings;
};

class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    // Reading past the end is not silent: Byte uses at(), which throws.
    bool Has(size_t count) const { return m_at + count <= m_bytes.size(); }
    unsigned Byte() { return static_cast<unsigned char>(m_bytes.at(m_at++)); }
    unsigned Big16() {
        // The high byte is read in its own statement because C++ does not fix the order in which
        // the two Byte() calls of one expression run.
        unsigned high = Byte();
        return (high << 8) | Byte();
    }
    unsigned Little16() {
        unsigned low = Byte();
        return low | (Byte() << 8);
    }
    void Skip(size_t count) { m_at += count; }
    size_t At() const { return m_at; }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

// The length byte must be 32: every raw byte is written as two letters, 'A' plus its high nibble
// and then 'A' plus its low nibble. For example 'L' (0x4C) becomes "EM". The 16th raw byte is the
// suffix, and the first 15 lose trailing blanks and zeros.
std::string DecodeName(Reader& reader, int& suffix) {
    unsigned length = reader.Byte();
    EXPECT_EQ(length, 32u);
    std::string raw;
    for (unsigned i = 0; i < length / 2; ++i) {
        unsigned high = reader.Byte() - 'A';
        unsigned low = reader.Byte() - 'A';
        raw += static_cast<char>((high << 4) | low);
    }
    EXPECT_EQ(reader.Byte(), 0u); // empty scope
    suffix = static_cast<unsigned char>(raw[15]);
    raw.resize(15);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) {
        raw.pop_back();
    }
    return raw;
}

// Header fields before the SMB part are read big-endian and SMB fields little-endian. Anything
// without the SMB magic and that command byte gives nullopt.
std::optional<MessengerDatagram> Decode(const std::string& bytes) {
    MessengerDatagram datagram;
    Reader reader(bytes);
    datagram.messageType = static_cast<int>(reader.Byte());
    EXPECT_EQ(reader.Byte() & 0x03u, 0x02u); // first fragment, no more
    reader.Skip(2 + 4 + 2);                  // id, source address, source port
    unsigned length = reader.Big16();
    EXPECT_EQ(reader.Big16(), 0u); // packet offset
    // The length field counts every byte after the packet offset field.
    EXPECT_EQ(length, bytes.size() - reader.At());
    datagram.sourceName = DecodeName(reader, datagram.sourceSuffix);
    datagram.destinationName = DecodeName(reader, datagram.destinationSuffix);

    size_t smb = reader.At();
    std::string magic = bytes.substr(smb, 4);
    if (magic != "\xffSMB" || static_cast<unsigned char>(bytes[smb + 4]) != 0x25) {
        return std::nullopt;
    }
    // Skips the fixed 32-byte SMB header, which ends just before the word count.
    reader.Skip(32);
    unsigned words = reader.Byte();
    EXPECT_EQ(words, 17u);
    reader.Skip(2); // total parameter count
    unsigned totalData = reader.Little16();
    reader.Skip(2 + 2 + 1 + 1 + 2 + 4 + 2 + 2 + 2);
    unsigned dataCount = reader.Little16();
    unsigned dataOffset = reader.Little16();
    EXPECT_EQ(totalData, dataCount);
    EXPECT_EQ(reader.Byte(), 3u); // setup count
    reader.Skip(1);
    EXPECT_EQ(reader.Little16(), 1u); // mailslot write
    reader.Skip(4);                   // priority, class
    unsigned byteCount = reader.Little16();
    EXPECT_EQ(byteCount, bytes.size() - reader.At());
    // The mailslot name is read as a C string, so it ends at its first zero byte.
    datagram.mailslot = std::string(bytes.c_str() + reader.At());
    // The data offset counts from the start of the SMB part, not of the datagram.
    std::string data = bytes.substr(smb + dataOffset, dataCount);
    size_t start = 0;
    // Splits the data at each zero; the check below requires the last string to end with one too.
    for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1) {
        datagram.strings.push_back(data.substr(start, end - start));
    }
    EXPECT_EQ(start, data.size()) << "data must end with a zero";
    return datagram;
}

class NetMessengerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_unicast.Bound());
        // The same port on a second loopback address keeps broadcasts apart from datagrams sent to
        // single hosts.
        m_broadcast.emplace("127.0.0.2", m_unicast.Port());
        ASSERT_TRUE(m_broadcast->Bound());
        qm::SetProfileKey(kProgramKey);
        CRegistry key(HKEY_CURRENT_USER);
        ASSERT_TRUE(key.WriteSubKeyDword("NetSendPort", m_unicast.Port(), kProgramKey));
        ASSERT_TRUE(key.WriteSubKeyString("NetSendBroadcast", "127.0.0.2", kProgramKey));
    }

    UdpListener m_unicast{"127.0.0.1", 0};
    std::optional<UdpListener> m_broadcast;
};

TEST_F(NetMessengerTest, EachResolvableRecipientGetsTheThreeStringsInAMailslotWrite) {
    CNetMessenger messenger;
    messenger.AddRecipient("localhost");
    // An unresolvable name is skipped without making Send fail, so two datagrams are expected, in
    // the order the recipients were added.
    messenger.AddRecipient("no-such-host.invalid");
    messenger.AddRecipient("127.0.0.1");
    // The text holds a zero byte; only the part before it may be sent.
    messenger.SetText(std::string("Motion at the door\0hidden", 25));
    ASSERT_TRUE(messenger.Send());

    std::vector<std::string> received = m_unicast.Received();
    ASSERT_EQ(received.size(), 2u);
    const char* recipients[] = {"localhost", "127.0.0.1"};
    for (size_t i = 0; i < received.size(); ++i) {
        std::optional<MessengerDatagram> datagram = Decode(received[i]);
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->messageType, 0x10); // direct unique
        EXPECT_EQ(datagram->destinationName,
                  recipients[i] == std::string("localhost") ? "LOCALHOST" : "127.0.0.1");
        EXPECT_EQ(datagram->destinationSuffix, 0x03); // the messenger's name
        EXPECT_EQ(datagram->mailslot, "\\MAILSLOT\\MESSNGR");
        ASSERT_EQ(datagram->strings.size(), 3u);
        EXPECT_EQ(datagram->strings[0], datagram->sourceName);
        EXPECT_FALSE(datagram->strings[0].empty());
        EXPECT_LE(datagram->strings[0].size(), 15u);
        EXPECT_EQ(datagram->strings[1], recipients[i]);
        EXPECT_EQ(datagram->strings[2], "Motion at the door");
    }
    EXPECT_TRUE(m_broadcast->Received().empty());
}

TEST_F(NetMessengerTest, StarGoesToTheBroadcastAddress) {
    CNetMessenger messenger;
    messenger.AddRecipient("*");
    messenger.SetText("to everyone");
    ASSERT_TRUE(messenger.Send());
    std::vector<std::string> received = m_broadcast->Received();
    ASSERT_EQ(received.size(), 1u);
    std::optional<MessengerDatagram> datagram = Decode(received[0]);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->messageType, 0x12); // broadcast
    EXPECT_EQ(datagram->destinationName, "*");
    ASSERT_EQ(datagram->strings.size(), 3u);
    EXPECT_EQ(datagram->strings[1], "*");
    EXPECT_EQ(datagram->strings[2], "to everyone");
    EXPECT_TRUE(m_unicast.Received().empty());
}

TEST_F(NetMessengerTest, MessageOfExactly1024BytesIsSentAndOneMoreIsRefused) {
    CNetMessenger probe;
    probe.AddRecipient("localhost");
    probe.SetText("x");
    ASSERT_TRUE(probe.Send());
    // Received gives what arrived since its last call, so the probe's datagram does not count in
    // the checks below.
    std::optional<MessengerDatagram> first = Decode(m_unicast.Received().at(0));
    ASSERT_TRUE(first);
    // The probe measures the sender name this machine uses, so the boundary can be placed exactly.
    // For example, with a 6-character sender, fixed = 6 + 9 + 4 = 19, so text of 1005 bytes is
    // sent and 1006 is refused.
    size_t fixed = first->strings[0].size() + std::string("localhost").size() + 4;

    CNetMessenger fits;
    fits.AddRecipient("localhost");
    fits.SetText(std::string(1024 - fixed, 'a'));
    EXPECT_TRUE(fits.Send());
    EXPECT_EQ(m_unicast.Received().size(), 1u);

    CNetMessenger tooLong;
    tooLong.AddRecipient("localhost");
    tooLong.SetText(std::string(1025 - fixed, 'a'));
    EXPECT_FALSE(tooLong.Send());
    EXPECT_TRUE(m_unicast.Received().empty());
}

TEST_F(NetMessengerTest, NoRecipientOrNoTextSendsNothing) {
    CNetMessenger noRecipient;
    noRecipient.SetText("text");
    EXPECT_FALSE(noRecipient.Send());
    CNetMessenger noText;
    noText.AddRecipient("localhost");
    // Text that starts with a zero byte counts as no text.
    noText.SetText(std::string("\0text", 5));
    EXPECT_FALSE(noText.Send());
    EXPECT_TRUE(m_unicast.Received().empty());
}

} // namespace
