/*
 * Builds and writes desktop entry files. Each argument of the command is quoted for the Exec key,
 * the arguments are joined with spaces, and text values pass through EscapeLineText; the target
 * folders are built from the XDG base directories.
 */
#include "platform/desktop_entry.h"

#include "platform/text_escape.h"
#include "platform/xdg_folders.h"

#include <fstream>

namespace qm {
namespace {

// An argument holding any of these characters, or an empty argument, is wrapped in double quotes.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
// Inside the quotes only these four characters get a backslash; the other reserved characters
// stand as they are.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

} // namespace

std::filesystem::path AutostartFolder() {
    return XdgConfigHome() / "autostart";
}

std::filesystem::path ApplicationsFolder() {
    return XdgDataHome() / "applications";
}

std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted;
    bool needsQuotes =
        argument.empty() || argument.find_first_of(kReservedInExec) != std::string::npos;
    if (needsQuotes) {
        quoted += '"';
    }
    for (char c : argument) {
        if (needsQuotes && kEscapedInQuotes.find(c) != std::string_view::npos) {
            quoted += '\\';
        }
        quoted += c;
        // A percent sign is doubled whether or not the argument is quoted, so the desktop does not
        // read it as a field code.
        if (c == '%') {
            quoted += '%';
        }
    }
    if (needsQuotes) {
        quoted += '"';
    }
    return EscapeLineText(quoted);
}

bool WriteDesktopEntry(const std::filesystem::path& file, const std::string& name,
                       const std::vector<std::string>& command, const std::string& opensType) {
    std::string exec;
    for (const std::string& argument : command) {
        if (!exec.empty()) {
            exec += ' ';
        }
        exec += QuoteExecArgument(argument);
    }
    if (!opensType.empty()) {
        // %f is where the desktop puts the opened file's path, after all fixed arguments.
        exec += " %f";
    }
    std::ofstream out(file, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << EscapeLineText(name) << "\n"
        << "Exec=" << exec << "\n"
        << "Terminal=false\n";
    if (!opensType.empty()) {
        out << "MimeType=" << EscapeLineText(opensType) << ";\n";
    }
    out.close();
    // A failure to open or to write shows up in the stream's fail state after close.
    return !out.fail();
}

} // namespace qm
