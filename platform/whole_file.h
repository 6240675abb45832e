#pragma once

#include "platform/win_types.h"

#include <string>

// Reads a whole file as it stands, up to its first zero byte; FALSE when it cannot be read or
// is empty.
BOOL ReadFileBytes(const std::string& path, std::string& bytes);

// Reads a whole text file; a CR LF pair reads as LF and the text ends at its first zero byte.
// FALSE when the file cannot be read or is empty.
BOOL ReadTextFile(const std::string& path, std::string& text);
