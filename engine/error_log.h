#pragma once

#include <filesystem>
#include <string>

// Appends "<local date and time>: <text>" as one line to "QLM_Err.log" in the program folder.
// Failures are not reported. Any thread may call it: each line is one append, so lines of
// concurrent callers never mix. A log that reaches a megabyte is moved aside to
// "QLM_Err.log.1" (replacing the one before) and begun anew, so it never grows without bound.
void WriteErrorLog(const std::string& text);

// Inside a catch block: logs "<text>: <what was caught>", so the line keeps the failure's reason.
void WriteCaughtError(const std::string& text);

// The same for a log file of the caller's choosing.
void AppendErrorLogLine(const std::filesystem::path& file, const std::string& text);
