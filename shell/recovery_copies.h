#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Copies of cameras whose changes were still unsaved when a close nobody answered ended the
// program. Each lies beside its camera file, or in the settings folder for a camera without
// one, under a name no file has yet; the next start tells the user where.

// A free name for the copy, and for its mask: "Door.qlm" gives "Door (recovered).qlm" in the
// same folder, then "Door (recovered 2).qlm" and so on; without a file, the title's stem names it
// in folder.
std::filesystem::path FreeRecoveryCopyName(const std::string& cameraFile, const std::string& title,
                                           const std::filesystem::path& folder);

struct RecoveryCopy {
    std::string camera; // the camera file, or the title of a camera without one
    std::string copy;
};

// Kept in the program's settings until the next start takes them.
void RecordRecoveryCopy(const RecoveryCopy& copy);
// The copies recorded since the last call, oldest first; the record is emptied.
std::vector<RecoveryCopy> TakeRecoveryCopies();
