#pragma once

#include "engine/engine_wiring.h"
#include "imaging/avi_compress_options.h"

class CCaptureDialogs;
class CDialUpManager;

namespace qm {

// What the application owns and hands to every layer, in one set: the engine's services plus
// the program's own choices. Tests fill in fakes (see tests/support/scoped_program_services.h).
struct ProgramServices : EngineServices {
    // The program's one dial-up line. When set, the alarm actions get the network transports over
    // it (mail, net send, upload, dial-in) in place of `transports`. Must outlive UnwireProgram.
    CDialUpManager* dialUpManager = nullptr;
    // The compression-options dialog of recordings; empty: our CAviOptionsDlg.
    AviOptionsDialog aviOptionsDialog{};
    // The multiview window, which hears of every camera's new frame; null while there is none.
    HWND multiviewWindow = nullptr;
    // The device sources' format, controls and tuner dialogs; null: ours.
    CCaptureDialogs* captureDialogs = nullptr;
};

// Installs every service of the program from one set, replacing what was installed before.
// Called once at start-up on the GUI thread, before any camera opens. An empty keyword expander
// becomes the page builder's keyword replacement, an empty login question our login dialog.
void WireProgram(const ProgramServices& services);
// Puts every hook back to its default, at shut-down after the last camera has closed.
void UnwireProgram();

} // namespace qm
