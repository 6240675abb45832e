/*
 * Runs nmcli as a child process for each dial-up operation. Listing asks for terse NAME,TYPE
 * lines, splits them at unescaped colons and keeps the profiles whose type is in kDialUpTypes.
 * Dialing looks up the entry's type again to learn which secret a password fills, then passes the
 * password through a private file. Each run's exit and error output becomes a RasResult.
 */
#include "platform/nmcli_ras.h"

#include "platform/child_process.h"
#include "platform/private_temp_file.h"

#include <chrono>
#include <optional>
#include <sstream>

namespace qm {
namespace {

using namespace std::chrono_literals;

constexpr char kNmcli[] = "nmcli";
constexpr char kDialWaitSeconds[] = "90";
// nmcli gives up after its own wait; this only catches an nmcli that hangs.
constexpr auto kDialTimeout = 120s;
constexpr auto kCommandTimeout = 60s;

// Profile types that are dial-up or VPN links, with the secret their password fills.
struct DialUpType {
    const char* type;
    const char* passwordKey; // null: the type takes no password
};
constexpr DialUpType kDialUpTypes[] = {
    {"gsm", "gsm.password"},   {"cdma", "cdma.password"},       {"pppoe", "pppoe.password"},
    {"adsl", "adsl.password"}, {"vpn", "vpn.secrets.password"}, {"wireguard", nullptr},
};

const DialUpType* FindDialUpType(const std::string& type) {
    for (const DialUpType& known : kDialUpTypes) {
        if (type == known.type) {
            return &known;
        }
    }
    return nullptr;
}

// One line of nmcli's terse output split at its unescaped ':' ("\:" and "\\" are escapes).
std::vector<std::string> TerseFields(const std::string& line) {
    // Starts with one empty field, so an empty line gives one field and ListProfiles skips it.
    // "My\:Link:vpn" gives "My:Link" and "vpn", and a backslash at the end of the line is kept as
    // it is.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            fields.back() += line[++i];
        } else if (line[i] == ':') {
            fields.emplace_back();
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

struct Profile {
    std::string name;
    std::string type;
};

bool ListProfiles(bool activeOnly, std::vector<Profile>& profiles) {
    std::vector<std::string> arguments = {kNmcli, "-t", "-f", "NAME,TYPE", "connection", "show"};
    if (activeOnly) {
        arguments.push_back("--active");
    }
    ChildOutcome outcome = RunChildProcess(arguments, "", kCommandTimeout);
    if (!outcome.ExitedWith(0)) {
        return false;
    }
    std::istringstream lines(outcome.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields = TerseFields(line);
        // Lines that do not split into exactly a name and a type are skipped.
        if (fields.size() == 2) {
            profiles.push_back({fields[0], fields[1]});
        }
    }
    return true;
}

bool ListDialUpNames(bool activeOnly, std::vector<std::string>& names) {
    std::vector<Profile> profiles;
    if (!ListProfiles(activeOnly, profiles)) {
        return false;
    }
    for (const Profile& profile : profiles) {
        if (FindDialUpType(profile.type)) {
            names.push_back(profile.name);
        }
    }
    return true;
}

std::string ErrorLine(const ChildOutcome& outcome) {
    std::istringstream lines(outcome.errors);
    std::string line, last;
    while (std::getline(lines, line)) {
        // The first line starting with "Error" wins. Otherwise the result is the last non-empty
        // line, or empty when nmcli wrote nothing.
        if (line.rfind("Error", 0) == 0) {
            return line;
        }
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

RasResult ResultOf(const ChildOutcome& outcome) {
    RasResult result;
    result.succeeded = outcome.ExitedWith(0);
    // The code is -1 whenever the child did not end by exiting, so it is never mistaken for an
    // exit status.
    result.code = outcome.end == ChildOutcome::End::Exited ? outcome.status : -1;
    if (!result.succeeded) {
        result.errorText = ErrorLine(outcome);
    }
    return result;
}

const char* PasswordKey(const std::string& entry) {
    std::vector<Profile> profiles;
    // A failed listing leaves no profiles, so the result is null and the dial goes ahead without a
    // password file. An unknown entry or a type such as wireguard gives null too.
    ListProfiles(false, profiles);
    for (const Profile& profile : profiles) {
        if (profile.name == entry) {
            const DialUpType* type = FindDialUpType(profile.type);
            return type ? type->passwordKey : nullptr;
        }
    }
    return nullptr;
}

} // namespace

bool RasAvailable() {
    return !FindProgram(kNmcli).empty();
}

RasResult RasDial(const std::string& entry, const std::string& password) {
    std::vector<std::string> arguments = {kNmcli, "--wait", kDialWaitSeconds, "connection", "up",
                                          "id",   entry};
    std::optional<PrivateTempFile> secrets;
    // An empty password skips the profile lookup entirely.
    const char* key = password.empty() ? nullptr : PasswordKey(entry);
    if (key) {
        // One "setting.property:value" per line: a line break would smuggle in another.
        if (password.find_first_of("\r\n") != std::string::npos) {
            // Refusals here return before nmcli runs, with code -1 and no error text.
            return {false, -1, {}};
        }
        std::string line = std::string(key) + ":" + password + "\n";
        // The file must outlive the nmcli run, so it lives in an optional scoped to this function
        // and is removed when the function returns.
        secrets.emplace("qm-dial-", "");
        if (!secrets->IsOpen() || !secrets->WriteAll(line.data(), line.size())) {
            return {false, -1, {}};
        }
        arguments.push_back("passwd-file");
        arguments.push_back(secrets->Path());
    }
    RasResult result = ResultOf(RunChildProcess(arguments, "", kDialTimeout));
    if (!result.succeeded) {
        // The hang-up's own result is discarded; the caller sees the dial's failure.
        RasHangUp(entry);
    }
    return result;
}

RasResult RasHangUp(const std::string& connection) {
    return ResultOf(
        RunChildProcess({kNmcli, "connection", "down", "id", connection}, "", kCommandTimeout));
}

bool RasEnumConnections(std::vector<std::string>& connections) {
    return ListDialUpNames(true, connections);
}

bool RasEnumEntries(std::vector<std::string>& entries) {
    return ListDialUpNames(false, entries);
}

} // namespace qm
