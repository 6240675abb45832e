#pragma once

#include <string>

// The media type registered for the extension of a file name (from its last "."), in any case;
// empty when none is. Read from the system's media-type table, /etc/mime.types.
std::string GetContentType(const std::string& name);
