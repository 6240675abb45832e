#pragma once

namespace qm::gui {

// The dialogs and pages described in XRC live in the program folder's "xrc" folder, copied there
// from resources/xrc by the build. The first call loads every file of it; later calls return at
// once. Pages and dialogs call it before they load from XRC, so a program or a test needs no
// start-up step of its own (the programs still call it at start-up to find a broken file early).
// False when the folder or one of its files could not be loaded.
bool EnsureXrcResourcesLoaded();

} // namespace qm::gui
