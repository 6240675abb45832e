/*
 * Builds a NetBIOS datagram carrying an SMB mailslot write and sends it over UDP. WriteMailslot
 * splits the path into server and mailslot, resolves the target, and connects a datagram socket so
 * the kernel picks the local address. It then nests the encoded source and destination names and
 * the SMB transaction inside the datagram header. Packet is a growing byte buffer whose helpers
 * set each field's byte order, and a process-wide counter numbers the datagrams.
 */
#include "platform/mailslot_writer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qm {
namespace {

constexpr std::uint8_t kDirectUniqueDatagram = 0x10;
constexpr std::uint8_t kBroadcastDatagram = 0x12;
// First fragment, no more to follow, sent by a B node.
constexpr std::uint8_t kFirstFragmentFlags = 0x02;
constexpr size_t kNetbiosNameLength = 15;
constexpr std::uint8_t kWorkstationSuffix = 0x00;
constexpr std::uint8_t kMessengerSuffix = 0x03;

constexpr std::uint8_t kSmbTransaction = 0x25;
constexpr std::uint16_t kMailslotWrite = 1;
constexpr std::uint16_t kMailslotPriority = 1;
// Second-class mailslots: unacknowledged datagrams.
constexpr std::uint16_t kMailslotClass = 2;
constexpr size_t kSmbHeaderLength = 32;
constexpr std::uint8_t kTransactionWordCount = 17;

class Packet {
public:
    void Byte(std::uint8_t value) { m_bytes.push_back(value); }
    // NetBIOS headers are big-endian, SMB fields little-endian.
    void BigEndian16(std::uint16_t value) {
        Byte(static_cast<std::uint8_t>(value >> 8));
        Byte(static_cast<std::uint8_t>(value));
    }
    void LittleEndian16(std::uint16_t value) {
        Byte(static_cast<std::uint8_t>(value));
        Byte(static_cast<std::uint8_t>(value >> 8));
    }
    void LittleEndian32(std::uint32_t value) {
        LittleEndian16(static_cast<std::uint16_t>(value));
        LittleEndian16(static_cast<std::uint16_t>(value >> 16));
    }
    void Bytes(const std::string& text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    void Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    void Append(const Packet& other) {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
    }
    size_t Size() const { return m_bytes.size(); }
    const std::uint8_t* Data() const { return m_bytes.data(); }

private:
    std::vector<std::uint8_t> m_bytes;
};

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// RFC 1001 section 14.1: the 16-byte name, each half-byte as a letter from 'A', in one label.
void EncodedName(Packet& packet, const std::string& name, std::uint8_t suffix) {
    // The name becomes 16 bytes (15 padded with spaces, plus the suffix), so the leading length
    // byte is 32. Each byte becomes two letters: 'A' (0x41) turns into "EB" and a space into "CA".
    // The wildcard "*" is followed by 15 zero bytes instead and takes no suffix.
    std::string raw;
    if (name == "*") {
        raw = std::string("*") + std::string(kNetbiosNameLength, '\0');
    } else {
        raw = Upper(name.substr(0, kNetbiosNameLength));
        raw.resize(kNetbiosNameLength, ' ');
        raw += static_cast<char>(suffix);
    }
    packet.Byte(static_cast<std::uint8_t>(raw.size() * 2));
    for (unsigned char c : raw) {
        packet.Byte(static_cast<std::uint8_t>('A' + (c >> 4)));
        packet.Byte(static_cast<std::uint8_t>('A' + (c & 0x0F)));
    }
    packet.Byte(0); // no scope
}

Packet SmbMailslotWrite(const std::string& mailslot, const std::string& data) {
    // The name keeps its terminator. dataOffset counts from the start of the SMB header: header,
    // word count byte, 17 words, byte count, then name. For "\MAILSLOT\MSG" (13 characters plus
    // terminator) that is 32 + 1 + 34 + 2 + 14 = 83.
    std::string name = mailslot + '\0';
    size_t dataOffset = kSmbHeaderLength + 1 + kTransactionWordCount * 2 + 2 + name.size();
    Packet smb;
    smb.Bytes("\xffSMB");
    smb.Byte(kSmbTransaction);
    // The header is the signature and command byte, then zeros up to its fixed 32 bytes.
    smb.Zeros(kSmbHeaderLength - 5);
    smb.Byte(kTransactionWordCount);
    smb.LittleEndian16(0);                                       // total parameter count
    smb.LittleEndian16(static_cast<std::uint16_t>(data.size())); // total data count
    smb.LittleEndian16(0);                                       // max parameter count
    smb.LittleEndian16(0);                                       // max data count
    smb.Byte(0);                                                 // max setup count
    smb.Byte(0);
    smb.LittleEndian16(0); // flags
    smb.LittleEndian32(0); // timeout
    smb.LittleEndian16(0);
    smb.LittleEndian16(0); // parameter count
    // Parameter and data offsets are both dataOffset, since there are no parameters.
    smb.LittleEndian16(static_cast<std::uint16_t>(dataOffset));
    smb.LittleEndian16(static_cast<std::uint16_t>(data.size()));
    smb.LittleEndian16(static_cast<std::uint16_t>(dataOffset));
    smb.Byte(3); // setup words
    smb.Byte(0);
    smb.LittleEndian16(kMailslotWrite);
    smb.LittleEndian16(kMailslotPriority);
    smb.LittleEndian16(kMailslotClass);
    // The byte count covers the name and the data that follow it.
    smb.LittleEndian16(static_cast<std::uint16_t>(name.size() + data.size()));
    smb.Bytes(name);
    smb.Bytes(data);
    return smb;
}

bool ParseMailslotPath(const std::string& path, std::string& server, std::string& mailslot) {
    // For example, \\host\mailslot\msg gives server "host" and mailslot "\MAILSLOT\MSG". An empty
    // server, a missing second backslash, or nothing after the mailslot prefix is refused. Only
    // the mailslot part is upper-cased here.
    if (path.rfind("\\\\", 0) != 0) {
        return false;
    }
    size_t slash = path.find('\\', 2);
    if (slash == std::string::npos || slash == 2) {
        return false;
    }
    server = path.substr(2, slash - 2);
    mailslot = Upper(path.substr(slash));
    return mailslot.rfind("\\MAILSLOT\\", 0) == 0 && mailslot.size() > 10;
}

bool ResolveIpv4(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET; // NetBIOS datagrams are IPv4 only
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

} // namespace

// For host name "box.lan" the result is "BOX"; a failed gethostname yields an empty name.
std::string LocalNetbiosName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        return {};
    }
    std::string name(host);
    return Upper(name.substr(0, name.find('.')).substr(0, kNetbiosNameLength));
}

bool WriteMailslot(const std::string& path, const std::string& sourceName, const std::string& data,
                   const MailslotNetwork& network) {
    std::string server, mailslot;
    if (!ParseMailslotPath(path, server, mailslot)) {
        return false;
    }
    // "*" sends to the configured broadcast address, which needs SO_BROADCAST before connect; any
    // other server is resolved by name.
    bool broadcast = server == "*";
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(network.port);
    if (!ResolveIpv4(broadcast ? network.broadcastAddress : server, target.sin_addr)) {
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    int on = 1;
    bool sent = (!broadcast || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0) &&
                ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    // After connect, the socket has a local address on the route to the target, and the datagram
    // header reports that address as the source IP.
    if (sent) {
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);

        Packet names;
        EncodedName(names, sourceName, kWorkstationSuffix);
        // The destination name takes the messenger suffix; a broadcast's "*" takes none.
        EncodedName(names, server, kMessengerSuffix);
        Packet smb = SmbMailslotWrite(mailslot, data);

        // Shared by all calls. The pre-increment makes the first ID 1, and the count wraps to 0
        // after 65535.
        static std::atomic<std::uint16_t> datagramId{0};
        Packet datagram;
        datagram.Byte(broadcast ? kBroadcastDatagram : kDirectUniqueDatagram);
        datagram.Byte(kFirstFragmentFlags);
        datagram.BigEndian16(++datagramId);
        // The source IP goes out as two big-endian halves. The source port field carries
        // network.port, not the socket's own port.
        datagram.BigEndian16(static_cast<std::uint16_t>(ntohl(local.sin_addr.s_addr) >> 16));
        datagram.BigEndian16(static_cast<std::uint16_t>(ntohl(local.sin_addr.s_addr)));
        datagram.BigEndian16(network.port);
        // Counts everything after this 14-byte header: the names plus the SMB part.
        datagram.BigEndian16(static_cast<std::uint16_t>(names.Size() + smb.Size()));
        datagram.BigEndian16(0); // packet offset
        datagram.Append(names);
        datagram.Append(smb);
        // A short send counts as failure; once opened, the socket is closed on every path.
        sent = ::send(fd, datagram.Data(), datagram.Size(), 0) ==
               static_cast<ssize_t>(datagram.Size());
    }
    ::close(fd);
    return sent;
}

} // namespace qm
