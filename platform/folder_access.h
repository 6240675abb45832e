#pragma once

#include <string>

// Why files cannot be written into folder, or empty when they can. The folder, or when it does
// not exist yet the nearest folder above it that does (the camera makes the rest), must take a
// new file: one is made and removed again, so the call waits as long as the file system does
// (a network mount that stopped answering: minutes) and never runs on the GUI thread. The
// answer names the folder as typed, whichever folder above it refused, and the system's reason:
// "/proc/images: No such file or directory".
std::string FolderWriteProblem(const std::string& folder);

// Why files cannot be read from folder, or empty when they can: it must exist, be a folder, and
// be open to the program for listing and reading. The answer names the folder and the system's
// reason, as above.
std::string FolderReadProblem(const std::string& folder);
