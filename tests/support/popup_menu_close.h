#pragma once

#include "shell/gui/close_rule.h"
#include "support/gui_events.h"

#include <chrono>
#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace qm::test {

struct PopupMenuClose {
    bool putOff = false;    // the close asked while the menu ran waited
    bool cameAfter = false; // and reached the frame once the menu had ended
};

// Opens a popup menu of menuWindow by openMenu; while the menu runs its own loop, a close of frame
// is asked as a close signal asks it, and the menu is taken down. The frame vetoes its closes so
// that the test's windows stay.
inline PopupMenuClose CloseDuringPopupMenu(wxWindow& menuWindow, wxFrame& frame,
                                           const std::function<void()>& openMenu) {
    // Shared with the handlers, which stay bound to the windows after the return.
    auto seen = std::make_shared<PopupMenuClose>();
    auto closes = std::make_shared<int>(0);
    frame.Bind(wxEVT_CLOSE_WINDOW, [closes](wxCloseEvent& event) {
        ++*closes;
        event.Veto();
    });
    menuWindow.Bind(wxEVT_MENU_OPEN, [seen, &frame](wxMenuEvent& event) {
        wxMenu* menu = event.GetMenu();
        wxTheApp->CallAfter([seen, &frame, menu] {
            wxCloseEvent close(wxEVT_CLOSE_WINDOW);
            close.SetCanVeto(true);
            seen->putOff = PutOffClose(frame, close);
            gtk_menu_popdown(GTK_MENU(menu->m_menu));
        });
    });
    openMenu();
    seen->cameAfter = RunEventsUntil([&] { return *closes == 1; }, std::chrono::seconds(20));
    return *seen;
}

} // namespace qm::test
