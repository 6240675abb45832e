#pragma once

namespace qm {

// GTK on X11 asks the GL driver for its visuals as it opens the display, which maps the whole
// driver (with Mesa's software renderer that is LLVM: about 50 MB of a 110 MB program) and adds
// a tenth of a second to the start, though none of our windows draws with GL. Called before the
// toolkit starts, before other threads run: GTK is told to skip the probe, unless the user's
// environment already says what GTK should do with GL.
void SkipToolkitGlProbe();
// Called once the toolkit has started: the programs we start get the environment we were given.
void EndToolkitGlProbeSkip();

} // namespace qm
