#pragma once

#include <string>
#include <wx/window.h>

namespace qm::test {

// The X id of a shown top-level window, for xprop and xdotool. Searching the display by name
// instead would read the windows of the other tests sharing it, which may vanish meanwhile.
std::string XWindowIdOf(const wxWindow& window);

} // namespace qm::test
