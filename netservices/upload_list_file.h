#pragma once

#include <ctime>
#include <string>
#include <vector>

// "qm_list.txt" in the camera's image folder: what the last upload left on its target. Line 1
// is the time of writing, line 2 the target (server name and directory), then one line per
// picture: its file name, "=", the name it has on the target.
constexpr char kUploadListFileName[] = "qm_list.txt";

struct UploadListLine {
    std::string name;
    std::string uploadName;
};

// The picture lines of the list file when its line 2 names target. A file that is absent,
// unreadable or made for another target gives none; a line that is too long, or whose names are
// not single file names (IsSafeRemoteName), is left out, so nothing outside the target is ever
// renamed or deleted for it.
std::vector<UploadListLine> ReadUploadList(const std::string& path, const std::string& target);

// Replaces the list file whole, lines ending in CR LF; false when it could not be written.
bool WriteUploadList(const std::string& path, const std::string& target, std::time_t now,
                     const std::vector<UploadListLine>& lines);
