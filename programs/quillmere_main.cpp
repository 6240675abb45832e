#include "netservices/update_check.h"
#include "platform/heap_tuning.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "settings/gui/camera_settings_window.h"
#include "settings/gui/module_config_frame.h"
#include "settings/gui/prog_prop_sheed.h"
#include "shell/close_signals.h"
#include "shell/gui/auto_update_dlg.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/quillmere_app.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"

#include <wx/app.h>

wxIMPLEMENT_APP_NO_MAIN(CQuillmereApp);

namespace {

void OpenProgramSettings(wxWindow* parent, const std::string& caption) {
    ProgramSettingsTargets targets;
    targets.reloadTaskbar = [] {
        if (CMainFrame* frame = CMainFrame::Get()) {
            frame->LoadTaskbarSettings();
        }
    };
    targets.restartHttpServer = [](bool enabled) {
        if (enabled) {
            wxGetApp().StartHttpServer();
        } else {
            wxGetApp().StopHttpServer();
        }
    };
    CProgPropSheed sheet(caption, parent, 0, targets);
    sheet.ShowModal();
}

void OpenUpdateDialog(wxWindow* parent) {
    UpdateCheckPlace place;
    place.folder = CQuillmereApp::GetAppDir();
    place.ownVersion = CQuillmereApp::GetFileVersionText("/proc/self/exe");
    CAutoUpdateDlg dialog(parent, wxGetApp().GetUpdateState(), place);
    dialog.ShowModal();
}

SettingsWindows ProgramSettingsWindows() {
    SettingsWindows windows;
    windows.programSettings = OpenProgramSettings;
    windows.cameraSettings = RunCameraSettings;
    windows.checkForUpdate = OpenUpdateDialog;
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
    InstallSettingsWindows(ProgramSettingsWindows());
    return wxEntry(argc, argv);
}
