#pragma once

#include "shell/tray_icon.h"

#include <memory>

class wxMenu;
class wxWindow;

// The tray icon with its menu: the desktop's notification area, or what a test puts in its
// place.
class CTrayMenuHost : public CTrayIconHost {
public:
    // Shows the menu at the pointer; its commands go to the main frame.
    virtual void PopupMenu(wxMenu& menu) = 0;
};

// The notification-area icon of the desktop (wxTaskBarIcon). Its mouse messages reach the
// frame as UM_TRAYNOTIFY, its menu commands as the frame's commands.
std::unique_ptr<CTrayMenuHost> MakeDesktopTrayIcon(wxWindow& frame);
// An icon of the tray's pictures, drawn by the program: 16 by 16 pixels.
class wxIcon;
wxIcon MakeTrayIconPicture(int iconId);
// The program's own picture among them, also shown by the About dialog and its tool button.
constexpr int kProgramIconId = 128;
