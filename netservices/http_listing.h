#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// The HTML listing of a folder that has no default document. Every name is HTML-escaped and every
// link percent-encoded, so a file name cannot inject markup into the page.

struct CListingEntry {
    std::string name;
    bool isFolder = false;
    std::uint64_t size = 0;
    std::time_t lastWrite = 0;
};

// One line of the listing (string 1516); urlWithSlash is the folder's URL ending in "/".
std::string FormatListingEntry(const CListingEntry& entry, const std::string& urlWithSlash,
                               bool icons);

// The whole listing of folder, reached by url on the server of address ("http://name" and the
// port when not 80), as a page with that full address for title and a link to the folder above.
// Names beginning with "." are never listed; listed decides on the others (an image folder shows
// only its pictures).
std::string BuildListing(const std::string& folder, const std::string& url,
                         const std::string& address, bool icons,
                         const std::function<bool(const CListingEntry&)>& listed);
