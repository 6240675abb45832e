#pragma once

class wxDocManager;
class wxMenu;
class wxMenuBar;

// The frame's menu while no camera is open.
wxMenuBar* MakeFrameMenuBar(wxDocManager& manager);
// The camera windows' menu; fileMenu receives the "&Configuration" popup, which holds the
// recent files.
wxMenuBar* MakeCameraMenuBar(wxDocManager& manager, wxMenu*& fileMenu);

// Menu ids of the shell's own toggles.
constexpr int ID_VIEW_TOOLBAR = 3021;
constexpr int ID_VIEW_STATUS_BAR = 3022;

class wxEvent;
// A menu or toolbar event of an alias gets the command's id.
void TakeCommandAlias(wxEvent& event);
