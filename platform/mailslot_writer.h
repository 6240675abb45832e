#pragma once

#include <cstdint>
#include <string>

namespace qm {

// Where mailslot datagrams go: the NetBIOS datagram port and the address for "*".
struct MailslotNetwork {
    std::uint16_t port = 138;
    std::string broadcastAddress = "255.255.255.255";
};

// This computer's name as NetBIOS knows it: the host name up to its first dot, upper case, at
// most 15 characters.
std::string LocalNetbiosName();

// Writes one message to the mailslot "\\\\server\\mailslot\\name": a NetBIOS datagram
// (RFC 1002) from sourceName to the server's messenger name, carrying an SMB transaction that
// writes data to "\\MAILSLOT\\NAME". The server name is resolved by the system's resolver; "*"
// goes to the broadcast address. Like a mailslot write it is a datagram: true says only that
// it left, never that it arrived. False for a path that is not a mailslot path, a name that
// does not resolve, or a send that fails.
bool WriteMailslot(const std::string& path, const std::string& sourceName, const std::string& data,
                   const MailslotNetwork& network);

} // namespace qm
