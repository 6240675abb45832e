#pragma once

namespace qm {

// Keeps the memory of freed pictures in the heap for the next ones. By default the C library
// maps each block above a threshold fresh from the kernel and gives it back when freed, and
// returns the free top of the heap soon: a frame, a stamped copy and an encoded picture of a
// megabyte each then cost hundreds of page faults every time, several times the work on their
// pixels. Called once at start, before other threads run; false when the C library refused.
bool KeepFreedPictureMemory();

} // namespace qm
