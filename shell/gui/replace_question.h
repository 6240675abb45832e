#pragma once

// The file chooser's own question before it replaces a file runs a loop of the toolkit's that a
// close cannot end: a signal would leave it on the screen and the program waiting for a click.
// From this call on, every save dialog that asks before replacing asks with the program's own
// message box over it instead, which a close answers No; the chooser then stays, as after the
// person's No, and the close ends it as its Cancel does.
void AskBeforeReplacingWithMessageBoxes();
