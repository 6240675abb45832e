#pragma once

#include <optional>
#include <string>

namespace qm {

// The server as the user may type it: a host name, an IPv4 address or a bracketed IPv6
// address, optionally ":" and a port. Anything that could carry a user name, a path or a
// query ("@", "/", "?", "#", "\", blanks, control characters) is refused, so the password in
// the query cannot be sent anywhere but to that host.
bool IsServerAddress(const std::string& server);

// An RFC 3986 query component: every byte but the unreserved ones percent-encoded.
std::string EncodeQueryComponent(const std::string& text);

// "http://<server>/Doc$<camera>/live.jpg?Password=<password>", the live picture of the
// server's camera; nothing when the server is not a plain address.
std::optional<std::string> FrameUrl(const std::string& server, int cameraNumber,
                                    const std::string& password);

} // namespace qm
