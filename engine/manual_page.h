#pragma once

#include <string>

// Opens a page of the manual ("HttpRoot/manual/" in the program folder) with the desktop's
// default program, as an argument vector with no shell between. A missing page is the viewer's
// to report.
void OpenManualPage(const std::string& page);
