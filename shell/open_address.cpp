#include "shell/open_address.h"

#include "platform/ascii_case.h"
#include "platform/child_process.h"

namespace {

constexpr char kOpenProgram[] = "xdg-open";

bool HasBlankOrControl(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes up to 0x20 are space and the control characters, and 0x7F is DEL; bytes from 0x80
        // up, as in UTF-8 text, pass.
        if (byte <= 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsWebAddress(const std::string& address) {
    const std::string lower = qm::AsciiLower(address);
    const bool web = (lower.starts_with("http://") && lower.size() > 7) ||
                     (lower.starts_with("https://") && lower.size() > 8);
    return web && !HasBlankOrControl(address);
}

bool OpenWebAddress(const std::string& address) {
    return IsWebAddress(address) && qm::StartDetachedProcess({kOpenProgram, address});
}

bool OpenMailAddress(const std::string& address) {
    if (address.empty() || HasBlankOrControl(address) ||
        address.find_first_of("?&:/") != std::string::npos) {
        return false;
    }
    return qm::StartDetachedProcess({kOpenProgram, "mailto:" + address});
}
