#pragma once

#include <wx/gdicmn.h>

class wxAuiManager;
class wxMenu;
class wxWindow;

// The context menu commands the camera window's two panes share: detaching the pane into a
// floating window, keeping that window on top, sizing it to the picture and filling the screen.
namespace qm::gui {

// "Detach Window", "Always On Top", "1:1", "1:2" and "Full Screen", checked and enabled for the
// pane's state: on top only while it floats.
void AppendPaneMenuItems(wxMenu& menu, const wxAuiManager* dock, wxWindow& pane);
void TogglePaneFloating(wxAuiManager& dock, wxWindow& pane);
void TogglePaneOnTop(wxWindow& pane);
// Where a pane's floating window stood before "Full Screen"; wxDefaultPosition while none was
// kept.
struct PaneFloatPlace {
    wxPoint beforeFullScreen = wxDefaultPosition;
};

// Floats the pane with a client area of the picture's size divided by divisor, plus the pane's
// button row. A window in full screen, or one that stands off the screen, goes back to its place
// before "Full Screen", or to the screen's corner.
void FloatPaneAtPictureSize(wxAuiManager& dock, wxWindow& pane, int pictureWidth, int pictureHeight,
                            int divisor, int buttonRow, const PaneFloatPlace& place);
// Floats the pane, on top, in a window that covers exactly the screen it stands on.
void FloatPaneFullScreen(wxAuiManager& dock, wxWindow& pane, PaneFloatPlace& place);

} // namespace qm::gui
