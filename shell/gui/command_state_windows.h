#pragma once

class wxWindow;

namespace qm::gui {

// wxWidgets asks every window at every idle time for its state (an update-UI event of the
// window's id, which climbs the window's parents to its frame). With a camera's many windows in
// each of several pages that is work at every turn of the event loop, for windows that show no
// command. The program asks only the windows marked as showing commands' states: the tool bars
// and the panes' buttons. Menus ask when they open, whatever the mode.
void AskOnlyCommandStateWindows();

// Marks a window whose look follows the update-UI answers of commands, so that idle time keeps
// asking it.
void ShowsCommandStates(wxWindow& window);

} // namespace qm::gui
