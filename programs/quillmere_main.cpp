#include "platform/heap_tuning.h"
#include "platform/toolkit_gl_probe.h"
#include "settings/gui/program_settings_windows.h"
#include "shell/close_signals.h"
#include "shell/gui/quillmere_app.h"

#include <wx/app.h>

wxIMPLEMENT_APP_NO_MAIN(CQuillmereApp);

int main(int argc, char** argv) {
    // Before any thread starts, so that only the watcher takes SIGINT and SIGTERM.
    BlockCloseSignals();
    qm::KeepFreedPictureMemory();
    qm::SkipToolkitGlProbe();
    InstallSettingsWindows(ProgramSettingsWindows());
    return CQuillmereApp::ProcessStatus(wxEntry(argc, argv));
}
