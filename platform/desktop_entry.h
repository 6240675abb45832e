#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm {

// Where the desktop looks for entries: started at log-in ($XDG_CONFIG_HOME/autostart) and
// shown in the application menu ($XDG_DATA_HOME/applications, sub folders included).
std::filesystem::path AutostartFolder();
std::filesystem::path ApplicationsFolder();

// One argument of an Exec key as the Desktop Entry rules read it back: quoted when it holds a
// reserved character, then escaped as a string value, with "%%" for a percent sign.
std::string QuoteExecArgument(const std::string& argument);

// Writes (or replaces) a .desktop file of an application entry named name that runs command,
// an argument vector: the desktop never gives the command to a shell. With a MIME type, the
// desktop offers the entry for files of that type and adds the file as the last argument.
bool WriteDesktopEntry(const std::filesystem::path& file, const std::string& name,
                       const std::vector<std::string>& command, const std::string& opensType = "");

} // namespace qm
