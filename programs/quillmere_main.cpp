#include "platform/heap_tuning.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "settings/gui/module_config_frame.h"
#include "shell/close_signals.h"
#include "shell/gui/quillmere_app.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"

#include <wx/app.h>

wxIMPLEMENT_APP_NO_MAIN(CQuillmereApp);

namespace {

// The settings windows are still to come: until then their commands say so.
void SayNotAvailable() {
    qm::MessageBox(qm::LoadString(IDS_NOT_AVAILABLE_YET), qm::MB_ICONINFORMATION);
}

SettingsWindows StandInSettingsWindows() {
    SettingsWindows windows;
    windows.programSettings = [](wxWindow*, const std::string&) { SayNotAvailable(); };
    windows.cameraSettings = [](CQuillmereDoc&, wxWindow*) { SayNotAvailable(); };
    windows.checkForUpdate = [](wxWindow*) { SayNotAvailable(); };
    windows.moduleSettings = [](CQuillmereDoc& doc, wxWindow* mainWindow) {
        OpenModuleSettingsWindow(doc, mainWindow);
    };
    return windows;
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that only the watcher takes SIGINT and SIGTERM.
    BlockCloseSignals();
    qm::KeepFreedPictureMemory();
    InstallSettingsWindows(StandInSettingsWindows());
    return wxEntry(argc, argv);
}
