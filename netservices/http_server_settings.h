#pragma once

#include "platform/win_types.h"

#include <string>

// The web server's program-wide settings, as read from the program's registry key.
struct CHttpServerSettings {
    static constexpr DWORD kDefaultLoginValidity = 900;
    static constexpr int kDefaultPort = 80;

    std::string serverName;                      // "HttpServerName"; empty: the local host name
    int port = kDefaultPort;                     // "HTTPServerPort"; 0 lets the system choose
    bool allowListing = false;                   // "HTTPServerAllowListing"
    std::string root;                            // "HttpServerRoot"; empty: no web root
    std::string indexTemplate;                   // "HttpServerIndex"; empty: the root's "index.htm"
    std::string passwordHash;                    // "HttpServerPassword" as a hash; empty: no login
    DWORD loginValidity = kDefaultLoginValidity; // "HttpServerTimeout", seconds
    bool disallowAdmin = false;                  // "HttpServerDisallowAdmin"
};

// Reads the values from the program's key. A password stored in an older form (scrambled,
// "plain:" or clear text) is replaced there by its hash, so it is never kept readable.
CHttpServerSettings LoadHttpServerSettings();
