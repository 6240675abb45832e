#pragma once

#include <string>

// Tells the user that a page template cannot be read: once per template for the life of the
// program, in the error log and in a message box that does not hold up the caller (a web
// request, an upload). Each caller reports its own failure on top, as before. An empty path
// names no template and is not told.
void ReportUnreadableTemplate(const std::string& templatePath);
