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
    std::string passwordHash;                    // "HttpServerPassword" as a hash; empty: no login
    DWORD loginValidity = kDefaultLoginValidity; // "HttpServerTimeout", seconds
    bool disallowAdmin = false;                  // "HttpServerDisallowAdmin"
};

// Reads the values from the program's key. A password stored in an older form (scrambled,
// "plain:" or clear text) is replaced there by its hash, so it is never kept readable.
CHttpServerSettings LoadHttpServerSettings();

// "HttpServerIndex", the index page's template, read anew for every request of the index page
// so that a change applies at once; empty: the web root's "index.htm".
std::string ReadHttpServerIndex();

// The server name folder listings show: the configured one, else the host name, else (when that
// cannot be read) the computer name in lower case.
std::string ChooseHttpServerName(const std::string& configured, const std::string& hostName,
                                 const std::string& computerName);
// The host name, or empty when it cannot be read.
std::string ReadHostName();
// The computer's configured name ("/etc/hostname"), or empty.
std::string ReadComputerName();

// A port typed by the user: decimal digits only, 1 to 65535. False leaves port as it was.
bool ParseHttpServerPort(const std::string& text, int& port);

// The server's homepage address: "http://<name>/" on port 80, else "http://<name>:<port>/".
std::string HttpServerHomepage(const std::string& serverName, int port);
