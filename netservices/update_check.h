#pragma once

#include "platform/dispatch.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CIniFile;

// The update check: an information file "info.ini" names the newest version and may change the
// update check's own settings; a setup program replaces the running version once its detached
// signature verifies against "UpdatePublicKey".

constexpr char kUpdateInfoFileName[] = "info.ini";
constexpr char kSetupFileName[] = "SetupQM.exe";
constexpr char kSignatureSuffix[] = ".sig";
// The information file and a signature are small; anything bigger is not one.
constexpr std::uint64_t kMaxUpdateInfoBytes = 1024 * 1024;
// The application's update state: a newer version was found and is to be installed.
constexpr int kUpdateFound = 2;

// Newer when own sorts before remote byte by byte (so 1.10 is older than 1.9); an empty remote
// version is never newer.
bool IsNewerVersion(const std::string& own, const std::string& remote);

// The values of the program key that "[RegUpdate]" may set or delete (any case): only the update
// check's own addresses, so a downloaded file cannot switch on the web server or change a key.
bool IsRegUpdateName(const std::string& name);

// Loads the information file; false when it is missing, larger than kMaxUpdateInfoBytes or not
// text (a control byte other than tab, CR and LF, such as NUL), leaving info empty.
bool LoadUpdateInfo(const std::string& path, CIniFile& info);

// Applies the "[RegUpdate]" section of the information file to the program key: "name = value"
// sets a string, "name =" deletes it. Names that IsRegUpdateName refuses go to the error log.
// A file LoadUpdateInfo refuses, or one without the section, changes nothing.
void RegUpdate(const std::string& infoFile);

// The built-in addresses of the information file (a build setting, up to three; empty by
// default, and an empty one fails at once).
std::vector<std::string> BuiltInUpdateAddresses();

// Downloads into a new private file beside target, which replaces target only when the whole
// answer arrived (result 0 of DownloadUrlToFile), so a failed or cut download leaves the last
// good file in place and two downloads at once never mix their bytes. maxBytes 0: no lower
// limit than the download limits'. Returns DownloadUrlToFile's result.
int DownloadReplacing(const std::string& address, const std::string& target, HWND statusWindow,
                      const std::atomic<bool>* cancel, std::uint64_t maxBytes);

// Where a check looks and what it compares with; tests give a folder of their own.
struct UpdateCheckPlace {
    std::string folder;     // the program folder, with a trailing separator
    std::string ownVersion; // the running program's file version text
    std::vector<std::string> builtInAddresses = BuiltInUpdateAddresses();

    std::string InfoFile() const { return folder + kUpdateInfoFileName; }
    std::string SetupFile() const { return folder + kSetupFileName; }
};

// Downloads the information file from each address in turn until one succeeds (an empty address
// fails at once); false when none did.
bool DownloadUpdateInfo(const std::vector<std::string>& addresses, const UpdateCheckPlace& place,
                        HWND statusWindow, const std::atomic<bool>* cancel);

// The start-up check on its worker thread: downloads from "IniLocation", "IniLocation2",
// "IniLocation3" and the built-in addresses, applies "[RegUpdate]", and when the remote version
// is newer sets the state to kUpdateFound and asks (the text of string 2042); IDOK opens the
// update dialog, any other answer sets the state back to 0. Silent when nothing answers.
struct AutoUpdateHooks {
    std::function<int(const std::string& question)> ask;
    std::function<void()> openDialog;
};
void AutoUpdateThread(const UpdateCheckPlace& place, std::atomic<int>& updateState,
                      const std::atomic<bool>& cancel, const AutoUpdateHooks& hooks);

// "AutoUpdate" is "disabled" (in any case): the user may not start the update dialog.
bool IsUpdateCheckDisabled();

// What the update dialog's check found. NoAddress: neither "IniLocation" nor a built-in address
// is set, so nothing was asked.
struct UpdateInfoResult {
    enum class Outcome { NoAddress, NoInformation, UpToDate, NewerVersion };
    Outcome outcome = Outcome::NoInformation;
    std::string remoteVersion;
};
// The dialog's check: "IniLocation" then the built-in addresses, then "[RegUpdate]" and the
// comparison.
UpdateInfoResult CheckUpdateInformation(const UpdateCheckPlace& place, HWND statusWindow,
                                        const std::atomic<bool>* cancel);

// The dialog's setup download.
enum class SetupOutcome {
    NoAddress,      // "UpdateLocation" is empty
    DownloadFailed, // the setup program did not arrive whole
    NotGenuine,     // no key, no signature, or it does not verify; or the start failed
    Started,
};
// Downloads "UpdateLocation" and its signature (address + ".sig") into private files beside the
// setup file; only when the signature verifies against "UpdatePublicKey" is the program made
// executable for this user (0700), renamed to "SetupQM.exe" and started. address receives the
// setup's address.
SetupOutcome DownloadAndStartSetup(const UpdateCheckPlace& place, HWND statusWindow,
                                   const std::atomic<bool>* cancel, std::string& address);
