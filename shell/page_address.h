#pragma once

#include <string>

// The addresses the HTML view opens: http and https addresses, and local files named by an
// absolute path or a "file:" address. Each is split from its fragment ("#name"), which only
// scrolls the page shown.

struct PageAddress {
    // An http or https address, or an absolute local path; empty when it is neither.
    std::string location;
    // The text after "#", without it.
    std::string fragment;
    bool IsWeb() const;
};

// A typed address, or the page file's path.
PageAddress ParsePageAddress(const std::string& address);

// Where reference, found on the page shown from base (a location), leads. A page from a server
// never leads to a local file; "mailto:" and other schemes lead nowhere (empty location).
PageAddress ResolvePageReference(const std::string& base, const std::string& reference);
