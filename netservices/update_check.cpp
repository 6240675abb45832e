/*
 * Downloads the update information file from a list of addresses, accepts it only as small text,
 * applies its "[RegUpdate]" section to the program key and compares its "General"/"Version" value
 * with the running version. The setup program is downloaded the same way and gets its final name,
 * and is started, only after its detached signature verifies. Each download goes to a private
 * temporary file beside its target and is renamed over the target only on success. The file at
 * place.InfoFile() is thus the state that the download, RegUpdate and the version reading share,
 * and each of them reads it again from disk.
 */
#include "netservices/update_check.h"

#include "engine/error_log.h"
#include "engine/ini_file.h"
#include "netservices/update_signature.h"
#include "netservices/url_download.h"
#include "platform/ascii_case.h"
#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matched against the lower-cased name, so each entry has to stay in lower case or it can never
// match.
constexpr std::array<const char*, 5> kRegUpdateNames = {
    "inilocation", "inilocation2", "inilocation3", "updatelocation", "updateinfo"};
// A PEM public key is far shorter; the limit only keeps a damaged value from being read whole.
constexpr DWORD kMaxPublicKeyBytes = 16 * 1024;
// Owner read, write and execute only; set on the setup file after its signature has verified.
constexpr mode_t kSetupMode = 0700;

// A new CRegistry on the program key under HKEY_CURRENT_USER for each value read.
std::string ProgramValue(const char* name) {
    return CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadString(name);
}

// Longer than a plain string value may be, so read as the stored bytes up to the first NUL.
std::string ReadUpdatePublicKey() {
    // size starts as the buffer's capacity and is passed to ReadBinary with it; a missing value
    // gives an empty key, which the signature check refuses.
    std::string buffer(kMaxPublicKeyBytes, '\0');
    DWORD size = kMaxPublicKeyBytes;
    if (!CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER)
             .ReadBinary("UpdatePublicKey", buffer.data(), size)) {
        return {};
    }
    // size now holds the bytes stored; cutting at the first NUL drops a stored terminator or
    // padding, so only the PEM text reaches the signature check.
    buffer.resize(size);
    return buffer.substr(0, buffer.find('\0'));
}

// front and back choose which ends lose blanks. Text of nothing but blanks gives an empty result:
// with front set, find_first_not_of gives npos, and without it last is npos and last - first + 1
// wraps to 0.
std::string Trim(const std::string& text, bool front, bool back) {
    constexpr char kBlanks[] = " \t\r\n";
    std::string::size_type first = front ? text.find_first_not_of(kBlanks) : 0;
    if (first == std::string::npos) {
        return {};
    }
    std::string::size_type last = back ? text.find_last_not_of(kBlanks) : text.size() - 1;
    return text.substr(first, last - first + 1);
}

// At least "[]"; the line has already been trimmed, so surrounding blanks do not hide a header.
bool IsSectionHeader(const std::string& line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Bytes from 0x80 up count as text, so UTF-8 passes; NUL or any other control byte besides tab, CR
// and LF fails.
bool IsText(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') {
            return false;
        }
    }
    return true;
}

// The whole file, or false when it is missing, too big or not text.
bool ReadUpdateInfoText(const std::string& path, std::string& text) {
    text.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // One byte beyond the limit is asked for, so a file exactly at kMaxUpdateInfoBytes passes
    // while a larger one shows up as size limit + 1.
    text.resize(kMaxUpdateInfoBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // A short file sets eof and failbit but not bad, so only a real read error, an oversize file
    // or a control byte is refused.
    if (in.bad() || text.size() > kMaxUpdateInfoBytes || !IsText(text)) {
        text.clear();
        return false;
    }
    return true;
}

// A private file beside target, so the final rename stays on one file system.
std::string MakeSiblingTempFile(const std::string& target) {
    // mkostemp replaces the six X's in name itself and creates the file for this user alone; the
    // descriptor is closed because the download opens the file by its name.
    std::string name = target + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    return name;
}

// A file that cannot be opened reads nothing and yields an empty string; an oversize one also
// yields empty, which the signature check refuses.
std::string ReadSmallFile(const std::string& path) {
    std::string text;
    std::ifstream in(path, std::ios::binary);
    text.resize(kMaxUpdateInfoBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text.size() > kMaxUpdateInfoBytes ? std::string() : text;
}

// readable is false when LoadUpdateInfo refused the file, and callers then ignore the version.
std::string ReadRemoteVersion(const UpdateCheckPlace& place, bool& readable) {
    CIniFile info;
    readable = LoadUpdateInfo(place.InfoFile(), info);
    std::string version;
    info.ReadString("General", "Version", version);
    return version;
}

} // namespace

// Plain string comparison: own "2.0" and remote "2.0.1" share a prefix, the shorter sorts first,
// so the remote counts as newer.
bool IsNewerVersion(const std::string& own, const std::string& remote) {
    return !remote.empty() && own < remote;
}

bool IsRegUpdateName(const std::string& name) {
    const std::string lower = qm::AsciiLower(name);
    for (const char* allowed : kRegUpdateNames) {
        if (lower == allowed) {
            return true;
        }
    }
    return false;
}

// Cleared first, so a refused file leaves info empty; Load reads the path again once the size and
// text checks passed.
bool LoadUpdateInfo(const std::string& path, CIniFile& info) {
    std::string text;
    info.Clear();
    return ReadUpdateInfoText(path, text) && info.Load(path);
}

// The file is read with the same checks as LoadUpdateInfo, so a refused file changes no value.
void RegUpdate(const std::string& infoFile) {
    std::string text;
    if (!ReadUpdateInfoText(infoFile, text)) {
        return;
    }
    CRegistry key(HKEY_CURRENT_USER);
    bool inSection = false;
    std::string::size_type start = 0;
    while (start < text.size()) {
        // The last line may lack a LF: find gives npos, min caps it at the size, and start = end +
        // 1 then ends the loop.
        std::string::size_type end = std::min(text.find('\n', start), text.size());
        const std::string line = Trim(text.substr(start, end - start), true, true);
        start = end + 1;
        if (IsSectionHeader(line)) {
            // Case-sensitive; any other header ends the section, and lines before the first header
            // are skipped.
            inSection = line == "[RegUpdate]";
            continue;
        }
        // The first "=" splits, so a value may contain further "=" signs; "UpdateInfo =" yields an
        // empty value and deletes it.
        const std::string::size_type equals = line.find('=');
        if (!inSection || equals == std::string::npos) {
            continue;
        }
        const std::string name = Trim(line.substr(0, equals), false, true);
        const std::string value = Trim(line.substr(equals + 1), true, false);
        if (name.empty()) {
            continue;
        }
        if (!IsRegUpdateName(name)) {
            WriteErrorLog(qm::FormatString(IDS_UPDATE_NAME_REFUSED, name.c_str()));
            continue;
        }
        // Reached only for a permitted name, so a file with nothing to apply never creates the
        // program key.
        key.Create(qm::GetProfileKey());
        if (value.empty()) {
            key.DeleteValue(name);
        } else {
            key.WriteString(name, value);
        }
    }
}

std::vector<std::string> BuiltInUpdateAddresses() {
    return {QM_UPDATE_INFO_ADDRESS_1, QM_UPDATE_INFO_ADDRESS_2, QM_UPDATE_INFO_ADDRESS_3};
}

// 1 stands for failure both for an empty address and when no temporary file can be made.
int DownloadReplacing(const std::string& address, const std::string& target, HWND statusWindow,
                      const std::atomic<bool>* cancel, std::uint64_t maxBytes) {
    if (address.empty()) {
        return 1;
    }
    const std::string temporary = MakeSiblingTempFile(target);
    if (temporary.empty()) {
        return 1;
    }
    int result = DownloadUrlToFile(address, temporary, statusWindow, {cancel, maxBytes});
    // rename replaces target in one step on the same file system; if it fails the download counts
    // as failed.
    if (result == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
        result = 1;
    }
    // Any failure, the rename's included, removes the temporary file, leaving target as it was.
    if (result != 0) {
        ::unlink(temporary.c_str());
    }
    return result;
}

bool DownloadUpdateInfo(const std::vector<std::string>& addresses, const UpdateCheckPlace& place,
                        HWND statusWindow, const std::atomic<bool>* cancel) {
    // Cancel is checked before each address; the first success stops the loop, so later addresses
    // are not tried.
    for (const std::string& address : addresses) {
        if (cancel && cancel->load()) {
            return false;
        }
        if (DownloadReplacing(address, place.InfoFile(), statusWindow, cancel,
                              kMaxUpdateInfoBytes) == 0) {
            return true;
        }
    }
    return false;
}

// Registry addresses come before the built-in ones; empty entries fail at once in
// DownloadReplacing, and no status window is shown.
void AutoUpdateThread(const UpdateCheckPlace& place, std::atomic<int>& updateState,
                      const std::atomic<bool>& cancel, const AutoUpdateHooks& hooks) {
    std::vector<std::string> addresses = {ProgramValue("IniLocation"), ProgramValue("IniLocation2"),
                                          ProgramValue("IniLocation3")};
    addresses.insert(addresses.end(), place.builtInAddresses.begin(), place.builtInAddresses.end());
    if (!DownloadUpdateInfo(addresses, place, nullptr, &cancel)) {
        return;
    }
    // Applied before the version is read, so the addresses change even when no newer version
    // exists.
    RegUpdate(place.InfoFile());
    bool readable = false;
    const std::string remote = ReadRemoteVersion(place, readable);
    if (!readable || cancel.load() || !IsNewerVersion(place.ownVersion, remote)) {
        return;
    }
    updateState = kUpdateFound;
    const std::string question =
        qm::FormatString(IDS_UPDATE_NEWER_VERSION, place.ownVersion.c_str(), remote.c_str());
    // Without an ask hook, or on any answer but IDOK, the state goes back to 0; a missing
    // openDialog leaves it at kUpdateFound.
    if (hooks.ask && hooks.ask(question) == qm::IDOK) {
        if (hooks.openDialog) {
            hooks.openDialog();
        }
    } else {
        updateState = 0;
    }
}

bool IsUpdateCheckDisabled() {
    return qm::EqualsNoCase(ProgramValue("AutoUpdate"), "disabled");
}

UpdateInfoResult CheckUpdateInformation(const UpdateCheckPlace& place, HWND statusWindow,
                                        const std::atomic<bool>* cancel) {
    // Only "IniLocation" here; "IniLocation2" and "IniLocation3" are left to the start-up check.
    std::vector<std::string> addresses = {ProgramValue("IniLocation")};
    addresses.insert(addresses.end(), place.builtInAddresses.begin(), place.builtInAddresses.end());
    UpdateInfoResult result;
    if (std::all_of(addresses.begin(), addresses.end(),
                    [](const std::string& address) { return address.empty(); })) {
        result.outcome = UpdateInfoResult::Outcome::NoAddress;
        return result;
    }
    if (!DownloadUpdateInfo(addresses, place, statusWindow, cancel)) {
        // A failed download keeps the default outcome, NoInformation.
        return result;
    }
    bool readable = false;
    result.remoteVersion = ReadRemoteVersion(place, readable);
    if (!readable) {
        return result;
    }
    // Applied only after the file proved readable, unlike the start-up check.
    RegUpdate(place.InfoFile());
    result.outcome = IsNewerVersion(place.ownVersion, result.remoteVersion)
                         ? UpdateInfoResult::Outcome::NewerVersion
                         : UpdateInfoResult::Outcome::UpToDate;
    return result;
}

SetupOutcome DownloadAndStartSetup(const UpdateCheckPlace& place, HWND statusWindow,
                                   const std::atomic<bool>* cancel, std::string& address) {
    address = ProgramValue("UpdateLocation");
    if (address.empty()) {
        return SetupOutcome::NoAddress;
    }
    const std::string setup = MakeSiblingTempFile(place.SetupFile());
    if (setup.empty()) {
        return SetupOutcome::DownloadFailed;
    }
    // maxBytes 0: the setup has no size limit of its own.
    if (DownloadUrlToFile(address, setup, statusWindow, {cancel, 0}) != 0) {
        ::unlink(setup.c_str());
        return SetupOutcome::DownloadFailed;
    }
    // A failed temporary file or download leaves signature empty, so verification fails; the
    // signature file is removed in every case.
    const std::string signatureFile = MakeSiblingTempFile(place.SetupFile() + kSignatureSuffix);
    std::string signature;
    if (!signatureFile.empty()) {
        if (DownloadUrlToFile(address + kSignatureSuffix, signatureFile, nullptr,
                              {cancel, kMaxUpdateInfoBytes}) == 0) {
            signature = ReadSmallFile(signatureFile);
        }
        ::unlink(signatureFile.c_str());
    }
    // Only a program whose signature verifies ever gets the setup's name or runs.
    if (!VerifyDetachedSignature(setup, signature, ReadUpdatePublicKey()) ||
        ::chmod(setup.c_str(), kSetupMode) != 0 ||
        std::rename(setup.c_str(), place.SetupFile().c_str()) != 0) {
        ::unlink(setup.c_str());
        return SetupOutcome::NotGenuine;
    }
    // Starting fails after the setup already carries its final name; that too is reported as
    // NotGenuine.
    return qm::StartDetachedProcess({place.SetupFile()}) ? SetupOutcome::Started
                                                         : SetupOutcome::NotGenuine;
}
