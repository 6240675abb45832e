#include "netservices/http_server_settings.h"

#include "engine/password_scrambler.h"
#include "netservices/http_password.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

namespace {

constexpr const char* kPasswordValue = "HttpServerPassword";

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
    if (!settings.root.empty() && (settings.root.back() == '/' || settings.root.back() == '\\')) {
        settings.root.pop_back();
    }
    settings.indexTemplate = key.ReadString("HttpServerIndex");
    if (key.ReadDword("HttpServerTimeout", value)) {
        settings.loginValidity = value;
    }
    settings.disallowAdmin = key.ReadDword("HttpServerDisallowAdmin", value) && value != 0;

    bool rewrite = false;
    settings.passwordHash =
        HttpPasswordHashFromStored(key.ReadString(kPasswordValue), UnscrambleIfScrambled, rewrite);
    if (rewrite) {
        key.WriteString(kPasswordValue, settings.passwordHash);
    }
    return settings;
}
