/*
 * Wires the program's settings entries to their windows: the program settings sheet with callbacks
 * to the main frame and the application, the update dialog, and the camera and module settings.
 */
#include "settings/gui/program_settings_windows.h"

#include "netservices/update_check.h"
#include "settings/gui/camera_settings_window.h"
#include "settings/gui/module_config_frame.h"
#include "settings/gui/prog_prop_sheed.h"
#include "shell/gui/auto_update_dlg.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/quillmere_app.h"

namespace {

CQuillmereApp& Program() {
    return static_cast<CQuillmereApp&>(*wxTheApp);
}

void OpenProgramSettings(wxWindow* parent, const std::string& caption) {
    ProgramSettingsTargets targets;
    // Does nothing when no main frame exists.
    targets.reloadTaskbar = [] {
        if (CMainFrame* frame = CMainFrame::Get()) {
            frame->LoadTaskbarSettings();
        }
    };
    // The web server page decides enabled; the application starts or stops its server accordingly.
    targets.restartHttpServer = [](bool enabled) {
        if (enabled) {
            Program().StartHttpServer();
        } else {
            Program().StopHttpServer();
        }
    };
    // Opens on the first page, modal; the sheet lives on the stack and ends when ShowModal
    // returns.
    CProgPropSheed sheet(caption, parent, 0, targets);
    sheet.ShowModal();
}

void OpenUpdateDialog(wxWindow* parent) {
    UpdateCheckPlace place;
    place.folder = CQuillmereApp::GetAppDir();
    // The running executable's own file on Linux gives the program's own version.
    place.ownVersion = CQuillmereApp::GetFileVersionText("/proc/self/exe");
    CAutoUpdateDlg dialog(parent, Program().GetUpdateState(), place);
    dialog.ShowModal();
}

} // namespace

SettingsWindows ProgramSettingsWindows() {
    SettingsWindows windows;
    windows.programSettings = OpenProgramSettings;
    windows.cameraSettings = [](CQuillmereDoc& doc, wxWindow* parent, int firstPage) {
        RunCameraSettings(doc, parent, firstPage);
    };
    windows.checkForUpdate = OpenUpdateDialog;
    windows.moduleSettings = [](CQuillmereDoc& doc, wxWindow* mainWindow) {
        OpenModuleSettingsWindow(doc, mainWindow);
    };
    return windows;
}
