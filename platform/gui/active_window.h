#pragma once

namespace qm::gui {

// Asks the window manager to iconify the window it reports as active (_NET_ACTIVE_WINDOW of
// the X display), whatever program it belongs to. False when there is no X display, no active
// window, or the request could not be sent; the caller says so in its log.
bool MinimizeActiveWindow();

} // namespace qm::gui
