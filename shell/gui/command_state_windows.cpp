/*
 * Turns wx's idle update-UI questions down to marked windows only, and marks a window through its
 * extra style.
 */
#include "shell/gui/command_state_windows.h"

#include <wx/window.h>

namespace qm::gui {

void AskOnlyCommandStateWindows() {
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
}

void ShowsCommandStates(wxWindow& window) {
    window.SetExtraStyle(window.GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
}

} // namespace qm::gui
