/*
 * Loads the web server's settings from the current user's profile registry key, and forms the
 * values derived from them: the server name, a port the user typed and the homepage address.
 * LoadHttpServerSettings keeps the struct's defaults for any port or timeout value that is absent.
 * When the stored password is not yet in hash form, it writes the hash back, so later loads find
 * the hash.
 */
#include "netservices/http_server_settings.h"

#include "engine/password_scrambler.h"
#include "netservices/http_password.h"
#include "platform/ascii_case.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <cctype>
#include <fstream>
#include <unistd.h>

namespace {

constexpr const char* kPasswordValue = "HttpServerPassword";
constexpr const char* kComputerNameFile = "/etc/hostname";
// What listings show when no name can be found at all.
constexpr const char* kLastResortName = "localhost";

} // namespace

CHttpServerSettings LoadHttpServerSettings() {
    CHttpServerSettings settings;
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    DWORD value = 0;
    settings.serverName = key.ReadString("HttpServerName");
    if (key.ReadDword("HTTPServerPort", value)) {
        settings.port = static_cast<int>(value);
    }
    settings.allowListing = key.ReadDword("HTTPServerAllowListing", value) && value != 0;
    settings.root = key.ReadString("HttpServerRoot");
    // Only one trailing separator is removed: "/srv/www//" becomes "/srv/www/".
    if (!settings.root.empty() && (settings.root.back() == '/' || settings.root.back() == '\\')) {
        settings.root.pop_back();
    }
    if (key.ReadDword("HttpServerTimeout", value)) {
        settings.loginValidity = value;
    }
    settings.disallowAdmin = key.ReadDword("HttpServerDisallowAdmin", value) && value != 0;

    // HttpPasswordHashFromStored sets rewrite when the stored text was in an older form, so the
    // hash replaces it in the key.
    bool rewrite = false;
    settings.passwordHash =
        HttpPasswordHashFromStored(key.ReadString(kPasswordValue), UnscrambleIfScrambled, rewrite);
    if (rewrite) {
        key.WriteString(kPasswordValue, settings.passwordHash);
    }
    return settings;
}

std::string ReadHttpServerIndex() {
    return CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadString("HttpServerIndex");
}

std::string ChooseHttpServerName(const std::string& configured, const std::string& hostName,
                                 const std::string& computerName) {
    if (!configured.empty()) {
        return configured;
    }
    if (!hostName.empty()) {
        return hostName;
    }
    if (computerName.empty()) {
        return kLastResortName;
    }
    return qm::AsciiLower(computerName);
}

std::string ReadHostName() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even if the name is
    // truncated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string ReadComputerName() {
    std::ifstream file(kComputerNameFile);
    std::string name;
    std::getline(file, name);
    // Only the first line is read, and trailing whitespace such as a "\r" is trimmed; a missing
    // file leaves the name empty.
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) {
        name.pop_back();
    }
    return name;
}

bool ParseHttpServerPort(const std::string& text, int& port) {
    constexpr int kHighestPort = 65535;
    // At most five digits keeps stoi from overflowing: "99999" passes this check but then fails
    // the range check, and "0" is refused.
    constexpr size_t kMaxDigits = 5;
    if (text.empty() || text.size() > kMaxDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int value = std::stoi(text);
    if (value < 1 || value > kHighestPort) {
        return false;
    }
    port = value;
    return true;
}

std::string HttpServerHomepage(const std::string& serverName, int port) {
    if (port == CHttpServerSettings::kDefaultPort) {
        return "http://" + serverName + "/";
    }
    return "http://" + serverName + ":" + std::to_string(port) + "/";
}
