#pragma once

#include <string>
#include <wx/window.h>

namespace qm::test {

// The X id of a shown top-level window, for xprop and xdotool. Searching the display by name
// instead would read the windows of the other tests sharing it, which may vanish meanwhile.
std::string XWindowIdOf(const wxWindow& window);

// Asks a shown top-level window to close as a window manager does for its title bar's close box
// and for Alt+F4: the toolkit's delete event, which the window may refuse.
void AskToCloseAsWindowManager(const wxWindow& window);

} // namespace qm::test
