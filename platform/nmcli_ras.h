#pragma once

#include <string>
#include <vector>

namespace qm {

// Dial-up through NetworkManager's command-line client: a phonebook entry is the name of a
// connection profile, and only dial-up and VPN profiles count as entries or connections, never
// the wired or wireless links. nmcli is found on PATH; without it dial-up is unavailable.
bool RasAvailable();

struct RasResult {
    bool succeeded = false;
    int code = 0;          // nmcli's exit status; -1 when it did not run to its end
    std::string errorText; // nmcli's error line
};

// Brings the profile up, waiting up to 90 seconds for it. A password goes to nmcli in a private
// file (never in an argument, where every user could read it); user name and domain are the
// profile's own. A dial that fails is taken down again, so it leaves nothing half up.
RasResult RasDial(const std::string& entry, const std::string& password);
RasResult RasHangUp(const std::string& connection);
// The names of the active dial-up and VPN connections; false when nmcli could not list them.
bool RasEnumConnections(std::vector<std::string>& connections);
// The names of the dial-up and VPN profiles; false when nmcli could not list them.
bool RasEnumEntries(std::vector<std::string>& entries);

} // namespace qm
