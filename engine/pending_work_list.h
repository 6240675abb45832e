#pragma once

#include <string>
#include <string_view>
#include <vector>

// The pending-work list "Toto.txt" of an image folder: the records that still had work to do
// when the camera closed, one line "<relative path> = <flags | format << 16>" each in the
// section "[Todo]". Read and written in one pass each, however many lines it has.

struct PendingWork {
    std::string relativePath;
    int value = 0;
};

struct PendingWorkList {
    // In the order of the file; a path named twice (in any case) counts by its first line.
    std::vector<PendingWork> entries;
    // The lines that are no entry of the list (outside "[Todo]", without a number), as they
    // stood.
    std::vector<std::string> junk;
};

PendingWorkList ParsePendingWorkList(std::string_view text);

// The file's text: the entries in the reverse of the order given, as the list always stood.
std::string FormatPendingWorkList(const std::vector<PendingWork>& entries);
