#include "support/x_window_id.h"

// Kept out of the header: the X headers define names (None, Bool, Status) that clash with others.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace qm::test {

std::string XWindowIdOf(const wxWindow& window) {
    GdkWindow* shown = gtk_widget_get_window(window.GetHandle());
    return shown ? std::to_string(gdk_x11_window_get_xid(shown)) : std::string();
}

} // namespace qm::test
