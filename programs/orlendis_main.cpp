/*
 * Starts the viewer: qm::SkipToolkitGlProbe runs first, then wxEntry runs COrlendisApp.
 */
#include "platform/toolkit_gl_probe.h"
#include "viewer/gui/orlendis_app.h"

#include <wx/app.h>

wxIMPLEMENT_APP_NO_MAIN(COrlendisApp);

int main(int argc, char** argv) {
    qm::SkipToolkitGlProbe();
    return wxEntry(argc, argv);
}
