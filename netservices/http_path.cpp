/*
 * Maps a decoded URL path onto an existing file or folder below a base folder, and turns such a
 * path back into a URL. ResolveInside splits the URL into parts, follows them on disk through
 * FollowExisting (which may correct a part's case by reading its folder with FindNoCase), then
 * resolves symbolic links with RealPath on both base and result and compares the two. PathToUrl
 * and PercentEncodePath go the other way, from a path below base to an encoded URL.
 */
#include "netservices/http_path.h"

#include "netservices/http_status.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <vector>

namespace {

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // Empty when realpath fails, for example when the path or one of its folders does not exist;
    // ResolveInside treats empty as not found.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// stat follows symbolic links, so a link that points at nothing counts as missing.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The name of folder's entry that is name in another case (the first in name order), or empty.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    // Every entry is read, so the cost grows with the folder; readdir gives no order, hence the
    // comparison that keeps the same pick among "A.jpg" and "a.JPG" on every call.
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return {};
    }
    std::string found;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (qm::EqualsNoCase(candidate, name) && (found.empty() || candidate < found)) {
            found = candidate;
        }
    }
    closedir(dir);
    return found;
}

// Follows parts below base while they exist, each in its own spelling or, failing that (with
// anyCase), in another case, as the web's file names were found on the system the pages were
// written for. Returns the path of the last part found and how many parts it took.
std::string FollowExisting(const std::string& base, std::vector<std::string>& parts, size_t& count,
                           bool anyCase) {
    std::string path = base;
    for (count = 0; count < parts.size(); ++count) {
        std::string next = path + '/' + parts[count];
        if (!Exists(next)) {
            std::string spelled = anyCase ? FindNoCase(path, parts[count]) : std::string();
            if (spelled.empty()) {
                break;
            }
            // The part keeps the spelling found on disk: with base /web and parts Img, a.jpg where
            // only /web/img exists, parts[0] becomes img; if a.jpg then exists in no case, count
            // stops at 1 and /web/img is returned.
            parts[count] = spelled;
            next = path + '/' + spelled;
        }
        path = std::move(next);
    }
    return path;
}

} // namespace

CResolvedPath ResolveInside(const std::string& base, const std::string& urlPath, bool anyCase) {
    CResolvedPath result;
    if (base.empty()) {
        result.status = kHttpBadRequest;
        return result;
    }
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the end and treats the end as a '/', so that the last part is added too.
    for (size_t i = 0; i <= urlPath.size(); ++i) {
        char c = i < urlPath.size() ? urlPath[i] : '/';
        // Any control byte, NUL included, rejects the whole path instead of being kept in a file
        // name.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            result.status = kHttpBadRequest;
            return result;
        }
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        // A ".." removes the part before it as text: "a/./b//c" gives a, b, c, while "a/../../b"
        // finds no part left for the second ".." and gives 400.
        if (part == "..") {
            if (parts.empty()) {
                result.status = kHttpBadRequest;
                return result;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }

    size_t count = 0;
    const std::string found = FollowExisting(base, parts, count, anyCase);
    std::string realBase = RealPath(base);
    std::string real = RealPath(found);
    if (realBase.empty() || real.empty()) {
        result.status = kHttpNotFound;
        return result;
    }
    // The '/' appended to realBase keeps /web2 from passing as inside /web; a result equal to
    // realBase is the base itself.
    if (real != realBase && real.compare(0, realBase.size() + 1, realBase + "/") != 0) {
        result.status = kHttpBadRequest;
        return result;
    }
    struct stat info;
    if (stat(real.c_str(), &info) != 0) {
        result.status = kHttpNotFound;
        return result;
    }
    result.isFolder = S_ISDIR(info.st_mode);
    // With parts page.html and extra where only page.html exists, count is 1 and the file is
    // served; only a folder reached short of the last part stops here.
    if (count < parts.size() && result.isFolder) {
        result.status = kHttpNotFound;
        return result;
    }
    result.path = real;
    // Empty for the base itself; otherwise the text after realBase and its '/'.
    result.relative = real.size() > realBase.size() ? real.substr(realBase.size() + 1) : "";
    // Only the first byte of each part is checked: img/.cache/a.jpg gives 403 through .cache,
    // while a.b.jpg passes. The base's own folders are not part of relative and are not checked.
    for (size_t start = 0; start < result.relative.size();) {
        if (result.relative[start] == '.') {
            result.status = kHttpForbidden;
            return result;
        }
        size_t slash = result.relative.find('/', start);
        start = slash == std::string::npos ? result.relative.size() : slash + 1;
    }
    return result;
}

std::string PathToUrl(const std::string& base, const std::string& urlPrefix,
                      const std::string& path) {
    // Base is cut off by its length only, with no comparison of text, so path has to start with
    // base. Leading slashes are dropped so that the prefix's own '/' is not doubled: base /web,
    // prefix /, path /web/a b.jpg gives /a%20b.jpg.
    std::string rest = path.size() > base.size() ? path.substr(base.size()) : "";
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    return urlPrefix + PercentEncodePath(rest);
}

std::string PercentEncodePath(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte: each byte of a multi-byte UTF-8 letter is encoded on its own, so é (C3
    // A9) becomes %C3%A9. The cast to unsigned char keeps bytes above 0x7F from reaching
    // std::isalnum as negative values.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
            c == '$') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four, in upper-case hexadecimal: a blank (0x20)
            // gives %20.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
