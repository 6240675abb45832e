#pragma once

#include <string>

class wxDocManager;
class wxEvent;
class wxMenu;
class wxMenuBar;

// The frame's menu while no camera is open.
wxMenuBar* MakeFrameMenuBar(wxDocManager& manager);
// The camera windows' menu; fileMenu receives the "&Configuration" popup, which holds the
// recent files.
wxMenuBar* MakeCameraMenuBar(wxDocManager& manager, wxMenu*& fileMenu);

// The camera windows' "&Edit" menu, which the image list also offers on a right click.
wxMenu* MakeEditMenu();

// The view popup's items of a camera's view (0 list, 1 time chart, 2 HTML) and its title.
wxMenu* MakeViewPopup(int view, std::string& title);

// A toolbar button's tip: the menu text of its command without "&", accelerator and dots.
std::string ToolTipOf(unsigned textId);

// A menu or toolbar event of an alias gets the command's id.
void TakeCommandAlias(wxEvent& event);
