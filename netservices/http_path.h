#pragma once

#include <string>

// Where a URL may lead on disk. Every route of the web server resolves the file it is about to
// open through ResolveInside, so no URL, escape or symbolic link reaches past its base folder.

struct CResolvedPath {
    int status = 0;   // 0, or the error status to answer with (400, 403, 404)
    std::string path; // the real path of the existing file or folder
    bool isFolder = false;
    std::string relative; // the real path below the base, "/"-separated, empty for the base itself
};

// Joins a decoded URL path below base, as text: "/" and "\\" separate parts, "." and empty parts
// drop out and ".." removes the part before it. A ".." above base or a control byte gives 400.
// A part that does not exist in its own spelling is looked for in any case (URLs name files
// without regard to case). A path that does not exist is cut back part by part to the first that
// exists: a file found that way is served, a folder or nothing gives 404. The result must still lie
// inside base once every symbolic link is resolved (else 400); a part whose name begins with "." is
// hidden (403). Without anyCase only the exact spelling counts, so that a name that is not there
// costs a few lookups instead of a reading of its folder (an image folder holds many thousands).
CResolvedPath ResolveInside(const std::string& base, const std::string& urlPath,
                            bool anyCase = true);

// The URL of a path that lies below base: urlPrefix ("/" or "/Doc$1/") and the rest, every part
// percent encoded.
std::string PathToUrl(const std::string& base, const std::string& urlPrefix,
                      const std::string& path);

// Percent-encodes everything but unreserved characters, "/" and "$".
std::string PercentEncodePath(const std::string& text);
