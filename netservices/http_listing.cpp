/*
 * Builds the HTML page for a folder that has no default document. ReadFolder reads and sorts the
 * folder's entries; BuildListing keeps those the caller's listed predicate accepts and wraps each
 * line from FormatListingEntry in head, column, empty-note, parent-link and foot strings from the
 * string table. Names and links are escaped and percent-encoded here, so the table's formats only
 * receive text that is already fit for markup.
 */
#include "netservices/http_listing.h"

#include "netservices/http_date.h"
#include "netservices/http_path.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/text_escape.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The size column, already HTML-escaped. Folders show "Folder" and sizes above 0xFFFFFFFF bytes ">
// 4GB". From 1024 bytes up it shows whole kilobytes rounded down, so 5000 bytes gives "      4K".
// Sizes from 0 to 1023 bytes show "< 1K".
std::string SizeText(const CListingEntry& entry) {
    if (entry.isFolder) {
        return "  Folder";
    }
    if (entry.size > 0xFFFFFFFFull) {
        return "   &gt; 4GB";
    }
    if (entry.size > 1023) {
        char text[32];
        std::snprintf(text, sizeof text, "%7dK", static_cast<int>(entry.size / 1024));
        return text;
    }
    return "    &lt; 1K";
}

// A folder that cannot be opened yields no entries, which BuildListing shows as the empty note.
// Every dot name is dropped, "." and ".." included, and so is any entry whose stat fails. Because
// stat follows links, a link shows its target's size and kind. The sort compares bytes, so
// upper-case names come before lower-case ones.
std::vector<CListingEntry> ReadFolder(const std::string& folder) {
    std::vector<CListingEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return entries;
    }
    while (dirent* found = readdir(dir)) {
        CListingEntry entry;
        entry.name = found->d_name;
        struct stat info;
        if (entry.name.empty() || entry.name[0] == '.' ||
            stat((folder + "/" + entry.name).c_str(), &info) != 0) {
            continue;
        }
        entry.isFolder = S_ISDIR(info.st_mode);
        entry.size = static_cast<std::uint64_t>(info.st_size);
        entry.lastWrite = info.st_mtime;
        entries.push_back(entry);
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const CListingEntry& a, const CListingEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace

std::string FormatListingEntry(const CListingEntry& entry, const std::string& urlWithSlash,
                               bool icons) {
    std::string time = FormatEnglishTime(qm::LoadString(IDS_LISTING_TIME), entry.lastWrite);
    std::string link = PercentEncodePath(urlWithSlash + entry.name);
    std::string icon =
        icons ? qm::LoadString(entry.isFolder ? IDS_ICON_FOLDER : IDS_ICON_FILE) : std::string();
    return qm::FormatString(IDS_LISTING_ENTRY, time.c_str(), SizeText(entry).c_str(),
                            qm::EscapeMarkup(link).c_str(), icon.c_str(),
                            qm::EscapeMarkup(entry.name).c_str());
}

std::string BuildListing(const std::string& folder, const std::string& url,
                         const std::string& address, bool icons,
                         const std::function<bool(const CListingEntry&)>& listed) {
    const bool isRoot = url == "/";
    std::string urlWithSlash = url.empty() || url.back() != '/' ? url + "/" : url;
    const std::string title = qm::EscapeMarkup(address + url);
    // The escaped title fills the head format and is then written again before the title's closing
    // string.
    std::string out = qm::FormatString(IDS_LISTING_HEAD, title.c_str());
    out += title;
    out += qm::LoadString(IDS_LISTING_TITLE_END) + "\n";
    if (isRoot) {
        out += qm::LoadString(IDS_LISTING_ROOT_NOTE) + "\n";
    }
    std::string blank = icons ? qm::LoadString(IDS_ICON_BLANK) : std::string();
    out += qm::FormatString(IDS_LISTING_COLUMNS, blank.c_str());
    bool any = false;
    for (const CListingEntry& entry : ReadFolder(folder)) {
        if (listed(entry)) {
            out += FormatListingEntry(entry, urlWithSlash, icons);
            any = true;
        }
    }
    if (!any) {
        out += qm::LoadString(IDS_LISTING_EMPTY);
    }
    out += qm::LoadString(IDS_LISTING_END);
    if (!isRoot) {
        std::string icon = icons ? qm::LoadString(IDS_ICON_PARENT) : std::string();
        // Drop the trailing slash, then cut after the last slash left: "/a/b/" gives "/a/", and
        // "/a/" gives "/".
        std::string parent = urlWithSlash.substr(0, urlWithSlash.size() - 1);
        parent.erase(parent.find_last_of('/') + 1);
        parent = qm::EscapeMarkup(PercentEncodePath(parent));
        out += qm::FormatString(IDS_LISTING_PARENT, parent.c_str(), icon.c_str());
    }
    out += qm::LoadString(IDS_LISTING_FOOT);
    out += "\r\n";
    return out;
}
