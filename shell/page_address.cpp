/*
 * Turns typed addresses and link references into a PageAddress of location and fragment. A web
 * address, recognised by a non-empty qm::HttpOrigin, keeps its text. Anything else must reduce to
 * an absolute local path, either directly or through a "file:" address, and is then lexically
 * normalised. References on a web page go through qm::ResolveHttpAddress, so they never reach the
 * local-path branch.
 */
#include "shell/page_address.h"

#include "netservices/http_request.h"
#include "platform/ascii_case.h"
#include "platform/http_transfer.h"

#include <filesystem>

namespace {

constexpr char kFileScheme[] = "file:";

PageAddress SplitFragment(const std::string& address) {
    const size_t hash = address.find('#');
    if (hash == std::string::npos) {
        return {address, {}};
    }
    return {address.substr(0, hash), address.substr(hash + 1)};
}

// "file:///x", "file://localhost/x" and "file:/x", percent-decoded; empty for other hosts.
std::string FileAddressPath(const std::string& address) {
    std::string rest = address.substr(sizeof kFileScheme - 1);
    if (rest.starts_with("//")) {
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
        if (slash == std::string::npos || (!host.empty() && !qm::EqualsNoCase(host, "localhost"))) {
            return {};
        }
        rest = rest.substr(slash);
    }
    return rest.starts_with("/") ? DecodeUrl(rest) : std::string();
}

bool HasScheme(const std::string& text) {
    const size_t colon = text.find(':');
    // A colon counts only when it comes before any '/', '?' or '#'. So "mailto:x" has a scheme,
    // while "a/b:c" is a relative path.
    return colon != std::string::npos && colon > 0 && text.find_first_of("/?#") > colon;
}

std::string NormalPath(const std::filesystem::path& path) {
    return path.lexically_normal().string();
}

} // namespace

bool PageAddress::IsWeb() const {
    return !qm::HttpOrigin(location).empty();
}

PageAddress ParsePageAddress(const std::string& address) {
    PageAddress parsed = SplitFragment(address);
    if (parsed.IsWeb()) {
        return parsed;
    }
    if (qm::StartsWithNoCase(parsed.location, kFileScheme)) {
        parsed.location = FileAddressPath(parsed.location);
    }
    // Relative paths, other schemes and file addresses with another host all end here with an
    // empty location, but they keep their fragment.
    if (!parsed.location.starts_with("/")) {
        parsed.location.clear();
        return parsed;
    }
    parsed.location = NormalPath(parsed.location);
    return parsed;
}

PageAddress ResolvePageReference(const std::string& base, const std::string& reference) {
    if (!qm::HttpOrigin(base).empty()) {
        return SplitFragment(qm::ResolveHttpAddress(base, reference));
    }
    if (HasScheme(reference)) {
        return ParsePageAddress(reference);
    }
    PageAddress resolved = SplitFragment(reference);
    // A local page's references are paths; a query means nothing to a file.
    std::string path = DecodeUrl(resolved.location.substr(0, resolved.location.find('?')));
    if (path.empty()) {
        path = base;
    } else if (!path.starts_with("/")) {
        // A relative path is taken from the base page's folder: base "/docs/a.htm" with
        // "img/b.htm" gives "/docs/img/b.htm".
        path = (std::filesystem::path(base).parent_path() / path).string();
    }
    resolved.location = base.empty() ? std::string() : NormalPath(path);
    return resolved;
}
