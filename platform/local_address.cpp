#include "platform/local_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

// Asks the resolver for IPv4 addresses of the host's own name and formats the first one; any
// failed step returns an empty string.
std::string GetLocalIPAddress() {
    char host[256] = {};
    // One byte is held back so a truncated name still ends in a zero.
    if (gethostname(host, sizeof(host) - 1) != 0) {
        return std::string();
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &addresses) != 0 || !addresses) {
        return std::string();
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(addresses->ai_addr);
    bool formatted = inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr;
    freeaddrinfo(addresses);
    return formatted ? text : std::string();
}
