#pragma once

#include <string>

// Tells the user that a page template cannot be read: once per template for the life of the
// program, in a notice that does not hold up the caller (a web request, an upload) and that the
// program writes to the error log. Each caller reports its own failure on top, as before. An empty
// path names no template and is not told. This is a camera's own template, which its "HTML Page"
// settings name.
void ReportUnreadableTemplate(const std::string& templatePath);

// The same for a template of the web server's own pages (its index page, the camera pages of
// the web root's "doc$" folder), which the web root of the Program Settings names; reason says
// why it cannot be read.
void ReportUnreadableServerTemplate(const std::string& templatePath, const std::string& reason);

// Why a page template cannot be read, in the system's words, or that it is empty; empty when it
// can be read.
std::string TemplateReadProblem(const std::string& templatePath);
