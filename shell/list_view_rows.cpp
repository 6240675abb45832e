/*
 * Orders image-list rows by a signed column code, places new rows in that order, and formats file
 * paths as the two clipboard lists of a file-manager copy.
 */
#include "shell/list_view_rows.h"

#include "engine/image_store.h"
#include "netservices/http_path.h"

#include <algorithm>
#include <cstdlib>

int CompareListRows(const CImageEntry* first, const CImageEntry* second, int sort) {
    int result = 0;
    switch (std::abs(sort)) {
    case 1:
        result = CompareImageType(first, second);
        break;
    case 2:
        result = CompareImageTime(first, second);
        break;
    case 3:
        result = CompareImageCounter(first, second);
        break;
    // Any other column, 0 included, compares all rows as equal.
    default:
        break;
    }
    return sort < 0 ? -result : result;
}

void SortListRows(std::vector<CImageEntry*>& rows, int sort) {
    const int ascending = std::abs(sort);
    // Sorting by the ascending code and then reversing also reverses the order of equal rows in a
    // descending list.
    std::stable_sort(rows.begin(), rows.end(), [ascending](const auto* first, const auto* second) {
        return CompareListRows(first, second, ascending) < 0;
    });
    if (sort < 0) {
        std::reverse(rows.begin(), rows.end());
    }
}

size_t FindListRowPosition(const std::vector<CImageEntry*>& rows, const CImageEntry* record,
                           int sort) {
    // Needs rows already in sort's order; a negative sort negates the comparison, so the search
    // also works on a descending list.
    const auto place = std::upper_bound(rows.begin(), rows.end(), record,
                                        [sort](const CImageEntry* added, const CImageEntry* row) {
                                            return CompareListRows(added, row, sort) < 0;
                                        });
    return static_cast<size_t>(place - rows.begin());
}

int NextListSort(int sort, int clickedColumn) {
    // Example: with sort 2, a click on column 1 gives -2 and a click on column 0 gives 1.
    return std::abs(sort) == clickedColumn + 1 ? -sort : clickedColumn + 1;
}

// Blanks, '%', quotes and UTF-8 names arrive percent-encoded byte by byte, so any reader of the
// list gets the exact path back.
std::string FileUri(const std::string& path) {
    return "file://" + PercentEncodePath(path);
}

std::string BuildUriList(const std::vector<std::string>& paths) {
    std::string list;
    for (const auto& path : paths) {
        list += FileUri(path) + "\r\n";
    }
    return list;
}

std::string BuildGnomeCopiedFiles(const std::vector<std::string>& paths) {
    // The first line is "copy", then one URI per line, with no line end after the last.
    std::string list = "copy";
    for (const auto& path : paths) {
        list += "\n" + FileUri(path);
    }
    return list;
}
