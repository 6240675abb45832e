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
    bool putOff = false;       // the close asked while the menu ran waited
    bool tookMenuDown = false; // it ended the menu, as a user's Escape does
    bool cameAfter = false;    // and reached the frame once the menu's loop had returned
};

// Opens a popup menu of menuWindow by openMenu; while the menu runs its own loop, a close of frame
// is asked as a close signal asks it. The frame vetoes its closes so that the test's windows stay.
// A menu still open after ten seconds is taken down by the test, so that it ends.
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
        GtkWidget* menu = event.GetMenu()->m_menu;
        wxTheApp->CallAfter([seen, &frame, menu] {
            wxCloseEvent close(wxEVT_CLOSE_WINDOW);
            close.SetCanVeto(true);
            seen->putOff = PutOffClose(frame, close);
            seen->tookMenuDown = !gtk_widget_get_visible(menu);
        });
        g_timeout_add_seconds(
            10,
            [](gpointer shown) -> gboolean {
                gtk_menu_popdown(GTK_MENU(shown));
                return G_SOURCE_REMOVE;
            },
            menu);
    });
    openMenu();
    seen->cameAfter = RunEventsUntil([&] { return *closes == 1; }, std::chrono::seconds(20));
    return *seen;
}

} // namespace qm::test
