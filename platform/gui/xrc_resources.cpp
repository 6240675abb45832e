/*
 * Loads every .xrc file in the program folder's xrc folder into wx's global resource table once
 * per process, and remembers whether all of them loaded.
 */
#include "platform/gui/xrc_resources.h"

#include "platform/string_table.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

namespace qm::gui {

bool EnsureXrcResourcesLoaded() {
    // Both flags keep the first call's outcome, so later calls return it without looking at the
    // folder again, even after a failure.
    static bool loaded = false;
    static bool allLoaded = false;
    if (loaded) {
        return allLoaded;
    }
    loaded = true;
    wxXmlResource::Get()->InitAllHandlers();
    const std::filesystem::path folder = std::filesystem::path(ProgramFolder()) / "xrc";
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".xrc") {
            files.push_back(entry.path());
        }
    }
    if (error) {
        return false;
    }
    // A stable order, so that a name given twice resolves the same way on every machine.
    std::sort(files.begin(), files.end());
    allLoaded = true;
    for (const auto& file : files) {
        // Every file is tried even after one has failed, because LoadFile comes first in the &&
        // and so is always called.
        allLoaded = wxXmlResource::Get()->LoadFile(wxFileName(file.string())) && allLoaded;
    }
    return allLoaded;
}

} // namespace qm::gui
