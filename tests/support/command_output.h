#pragma once

#include <string>

namespace qm::test {

// Everything a shell command line writes to its standard output; empty when it cannot start.
std::string CommandOutput(const std::string& command);

// The same without its last line breaks, for a command that prints one line or a number.
std::string RunText(const std::string& command);

} // namespace qm::test
