#pragma once

namespace qm {

// The viewer's string table (viewer/strings.txt and the platform layer's texts), built into the
// program: Orlendis is handed out by the web server as one file.
extern const char kViewerStringTable[];

} // namespace qm
