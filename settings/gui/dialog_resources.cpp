/*
 * Loads an XRC layout from the program folder's dialogs once for each file name, setting up all
 * XRC handlers on the first call; a failed load is logged and tried again on the next call.
 */
#include "settings/gui/dialog_resources.h"

#include "engine/error_log.h"
#include "platform/string_table.h"

#include <mutex>
#include <set>
#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

namespace qm::gui {

bool LoadDialogResource(const std::string& fileName) {
    static std::set<std::string> loaded;
    static std::once_flag handlers;
    std::call_once(handlers, [] { wxXmlResource::Get()->InitAllHandlers(); });
    if (loaded.count(fileName)) {
        return true;
    }
    const std::string path = qm::ProgramFolder() + "dialogs/" + fileName;
    if (!wxFileName::FileExists(path) || !wxXmlResource::Get()->Load(path)) {
        WriteErrorLog("Dialog resource not readable: " + path);
        return false;
    }
    loaded.insert(fileName);
    return true;
}

} // namespace qm::gui
