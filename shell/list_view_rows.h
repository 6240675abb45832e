#pragma once

#include <string>
#include <vector>

class CImageEntry;

// The order of the image list's rows: sort is the sorted column + 1 (1 name, 2 date, 3 changes),
// negative for descending. The name column orders by event type, then time, which is the order
// of the names, whose prefixes sort in event-type order.
int CompareListRows(const CImageEntry* first, const CImageEntry* second, int sort);

// Sorts rows ascending by the column of sort (stable), then reverses them for a descending sort.
void SortListRows(std::vector<CImageEntry*>& rows, int sort);

// Where a new record goes so that the rows stay in the order of sort: after every row that
// compares less than or equal to it.
size_t FindListRowPosition(const std::vector<CImageEntry*>& rows, const CImageEntry* record,
                           int sort);

// The column a click on the header sorts by: the same column reverses the order.
int NextListSort(int sort, int clickedColumn);

// The files of a file-manager copy: "text/uri-list" and "x-special/gnome-copied-files".
std::string FileUri(const std::string& path);
std::string BuildUriList(const std::vector<std::string>& paths);
std::string BuildGnomeCopiedFiles(const std::vector<std::string>& paths);
