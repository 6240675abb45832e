/*
 * Checks that a typed server is only a host with an optional port, percent-encodes the password,
 * and joins both with the camera number into the live picture's URL. FrameUrl calls
 * IsServerAddress first and gives nothing when it fails. IsServerAddress splits a trailing port
 * off and then checks the rest by its shape: a bracketed IPv6 address or a run of host characters.
 */
#include "viewer/frame_request.h"

#include "platform/format_string.h"

#include <cctype>

namespace qm {
namespace {

bool IsHostCharacter(unsigned char c) {
    // Bytes from 0x80 up pass, so UTF-8 host names are accepted.
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c >= 0x80;
}

bool IsPort(const std::string& text) {
    // More than five digits is refused before stol runs, so the conversion cannot overflow.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (unsigned char c : text) {
        if (!std::isdigit(c)) {
            return false;
        }
    }
    long port = std::stol(text);
    return port > 0 && port <= 65535;
}

bool IsBracketedIpv6(const std::string& host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') {
        return false;
    }
    for (size_t i = 1; i + 1 < host.size(); ++i) {
        unsigned char c = host[i];
        if (!std::isxdigit(c) && c != ':' && c != '.') {
            return false;
        }
    }
    return true;
}

} // namespace

bool IsServerAddress(const std::string& server) {
    std::string host = server;
    // Only a colon after the last "]" starts the port. For "[::1]:8080" the colon at 5 follows the
    // bracket at 4, so "8080" is checked and "[::1]" remains. For "[::1]" the colon lies inside
    // the brackets and nothing is split off.
    size_t lastColon = server.rfind(':');
    size_t closingBracket = server.rfind(']');
    if (lastColon != std::string::npos &&
        (closingBracket == std::string::npos || lastColon > closingBracket)) {
        if (!IsPort(server.substr(lastColon + 1))) {
            return false;
        }
        host = server.substr(0, lastColon);
    }
    if (host.empty()) {
        return false;
    }
    if (host.front() == '[') {
        return IsBracketedIpv6(host);
    }
    for (unsigned char c : host) {
        if (!IsHostCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::string EncodeQueryComponent(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // The high half of the byte, then the low half: a space, 0x20, becomes "%20".
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::optional<std::string> FrameUrl(const std::string& server, int cameraNumber,
                                    const std::string& password) {
    if (!IsServerAddress(server)) {
        return std::nullopt;
    }
    return FormatString("http://%s/Doc$%d/live.jpg?Password=%s", server.c_str(), cameraNumber,
                        EncodeQueryComponent(password).c_str());
}

} // namespace qm
