#include "support/x_window_id.h"

// Kept out of the header: the X headers define names (None, Bool, Status) that clash with others.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace qm::test {

std::string XWindowIdOf(const wxWindow& window) {
    GdkWindow* shown = gtk_widget_get_window(window.GetHandle());
    return shown ? std::to_string(gdk_x11_window_get_xid(shown)) : std::string();
}

void AskToCloseAsWindowManager(const wxWindow& window) {
    GdkWindow* shown = gtk_widget_get_window(window.GetHandle());
    if (!shown) {
        return;
    }
    GdkEvent* request = gdk_event_new(GDK_DELETE);
    request->any.window = GDK_WINDOW(g_object_ref(shown));
    request->any.send_event = TRUE;
    gtk_main_do_event(request);
    gdk_event_free(request);
}

} // namespace qm::test
