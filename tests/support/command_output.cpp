/*
 * Runs a shell command through popen and collects everything it writes to standard output, in
 * reads of up to 64 KiB until end of file; RunText trims the trailing line breaks.
 */
#include "support/command_output.h"

#include <cstdio>
#include <memory>

namespace qm::test {

std::string CommandOutput(const std::string& command) {
    std::string output;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return output;
    }
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, count);
    }
    return output;
}

std::string RunText(const std::string& command) {
    std::string output = CommandOutput(command);
    // Only the end is trimmed, so "42\r\n" becomes "42" while breaks inside the text stay.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

} // namespace qm::test
