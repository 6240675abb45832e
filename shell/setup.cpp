/*
 * Installs and uninstalls the program through the registry layer, the desktop shortcut service and
 * the document-type registration. InstallProgram writes the uninstall entry and compares the
 * stored SetupPath with the current folder to decide on menu entries. It then runs regUpdate and
 * stores the new SetupPath, so the comparison must come first. UninstallProgram deletes settings,
 * entries and the listed files and folders, then hands the program file itself to a shell script
 * started by StartSelfRemoval, which waits for this process to end.
 */
#include "shell/setup.h"

#include "engine/app_services.h"
#include "engine/manual_page.h"
#include "platform/child_process.h"
#include "platform/document_type.h"
#include "platform/format_string.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kOldUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brannock";
constexpr char kProductName[] = "Quillmere";
constexpr char kViewerKey[] = "SOFTWARE\\Merrowin\\Orlendis";
constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kOldRunValue[] = "BRANNOCK";
constexpr char kSetupPath[] = "SetupPath";
constexpr char kViewerName[] = "Orlendis";
constexpr char kViewerProgram[] = "HttpRoot/Orlendis";
constexpr char kReadme[] = "readme.txt";
constexpr char kReadmeName[] = "Readme";
constexpr char kStartupFolder[] = "Startup";

// Folders deleted from the program folder on every install.
constexpr const char* kOldFolders[] = {"manual.fra", "root.fra",   "manual",
                                       "manual.deu", "manual.ptb", "manual.esp"};

// Every file the build puts beside the program from its resources, listed as it builds.
constexpr const char* kShippedFiles[] = {
#include "shell/shipped_files.inc"
};

// The programs the build makes and the files of older versions; with the shipped files, these
// are the program's own. Camera files, pictures and the error log are the user's.
constexpr const char* kInstalledFiles[] = {
    "source.htm",        "Simple.htm",
    "WebCam.htm",        "Readme.txt",
    "readme.txt",        "jpeg.dll",
    "Brannock.exe",      "setupqm.exe",
    "info.ini",          "qlm.deu",
    "qlm.ptb",           "qlm.esp",
    "qlm.fra",           "qlm.ita",
    "qlm.nld",           "Police.wav",
    "Type.wav",          "Default.qm",
    "qlm.xml",           "qlm.xsl",
    "kestra.dll",        "libkestra.so",
    "HttpRoot/qlm.xsl",  "HttpRoot/Index.htm",
    "HttpRoot/Orlendis", "HttpRoot/Doc$/live.htm",
};
constexpr const char* kInstalledFolders[] = {"HttpRoot/manual", "manual",     "manual.deu",
                                             "manual.ptb",      "manual.esp", "manual.fra",
                                             "strings",         "xrc"};

constexpr char kMimeType[] = "application/x-quillmere-camera";
constexpr char kMimePackage[] = "quillmere.xml";

constexpr char kRemovalScriptName[] = "DelUS.sh";
constexpr char kRemovalScript[] =
    "#!/bin/sh\n"
    "# Removes the program file once the program has ended, its folder when empty, then itself.\n"
    "while kill -0 \"$1\" 2>/dev/null; do sleep 1; done\n"
    "rm -f -- \"$2\"\n"
    "rmdir -- \"$3\" 2>/dev/null\n"
    "rm -f -- \"$0\"\n"
    "rmdir -- \"${0%/*}\"\n";

qm::DocumentType CameraFileType() {
    return {kMimeType, kMimePackage, qm::LoadString(IDS_CAMERA_FILE_TYPE), ".qlm"};
}

// The second program's shortcut is made only when appTitle is kProductName, and the readme entry
// only when the file is there.
void CreateMenuEntries(const SetupLocation& location, const std::string& appTitle) {
    const std::string& folder = location.programFolder;
    CAppServices::UpdateShortcut(appTitle, appTitle, location.programFile, "", kMimeType);
    if (appTitle == kProductName) {
        CAppServices::UpdateShortcut(appTitle, kViewerName, folder + kViewerProgram, "",
                                     qm::kViewerMimeType);
    }
    CAppServices::UpdateShortcut(appTitle, qm::LoadString(IDS_ONLINE_HELP),
                                 ManualPageInFolder(folder, ManualPage::kContents), "");
    if (fs::exists(folder + kReadme)) {
        CAppServices::UpdateShortcut(appTitle, kReadmeName, folder + kReadme, "");
    }
}

// Strips trailing '/' characters but keeps a lone "/", so the root stays a path.
std::string WithoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

} // namespace

void InstallProgram(const SetupLocation& location, const std::string& appTitle,
                    const std::function<void()>& regUpdate) {
    std::string uninstallCommand = qm::FormatString("%s /deinstall", location.programFile.c_str());
    CRegistry::DeleteKeyTree(HKEY_LOCAL_MACHINE, kOldUninstallKey);
    CRegistry uninstall(HKEY_LOCAL_MACHINE);
    // The values are written only when Create returns non-zero; otherwise no uninstall entry is
    // made and installation goes on.
    if (uninstall.Create(std::string(kUninstallKey) + kProductName) != 0) {
        uninstall.WriteString("DisplayName", appTitle);
        uninstall.WriteString("UninstallString", uninstallCommand);
    }

    CRegistry program(qm::GetProfileKey(), HKEY_CURRENT_USER);
    std::string setupPath = program.ReadString(kSetupPath);
    // Read before the write below, so a folder different from the recorded one gets fresh menu
    // entries.
    if (setupPath != location.programFolder) {
        CreateMenuEntries(location, appTitle);
    }
    if (regUpdate) {
        regUpdate();
    }
    // Written after regUpdate, so the next install compares against this folder.
    program.WriteSubKeyString(kSetupPath, location.programFolder, qm::GetProfileKey());

    for (const char* old : kOldFolders) {
        CAppServices::DeleteFolderTree(location.programFolder + old, true);
    }
    CRegistry(kRunKey, HKEY_LOCAL_MACHINE).DeleteValue(kOldRunValue);
    RegisterCameraFileType();
}

void RegisterCameraFileType() {
    qm::RegisterDocumentType(CameraFileType());
}

void UninstallProgram(const SetupLocation& location, const std::string& appTitle) {
    CRegistry::DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + kProductName);
    CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, qm::GetProfileKey());
    CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kViewerKey);

    CAppServices::UpdateShortcut(appTitle, "", "", "");
    CAppServices::UpdateShortcut(kStartupFolder, appTitle, "", "");
    qm::UnregisterDocumentType(kMimePackage);
    qm::UnregisterDocumentType(qm::kViewerMimePackage);

    const std::string& folder = location.programFolder;
    // Without a folder, the names below would be relative to the working directory, so nothing is
    // removed from disk.
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    // Each removal reports into error, which is never read, so a missing file does not stop the
    // rest.
    for (const char* file : kShippedFiles) {
        fs::remove(folder + file, error);
    }
    for (const char* file : kInstalledFiles) {
        fs::remove(folder + file, error);
    }
    // The folder of the camera templates, as older versions and this one spell it.
    for (const char* templates : {"HttpRoot/Doc$", "HttpRoot/doc$"}) {
        // rmdir removes these folders only when they are empty, leaving any files still inside.
        rmdir((folder + templates).c_str());
    }
    for (const char* installed : kInstalledFolders) {
        CAppServices::DeleteFolderTree(folder + installed, true);
    }
    // HttpRoot goes last, after its subfolders, and only if nothing else is left in it.
    rmdir((folder + "HttpRoot").c_str());
    // The script waits for this process, so the program file is removed only after the program has
    // ended.
    StartSelfRemoval(location.programFile, getpid());
}

int StartSelfRemoval(const std::string& programFile, pid_t waitFor) {
    // A private folder, so no other user can put anything in the script's place.
    std::error_code error;
    // If the temporary folder cannot be determined, /tmp is used instead.
    fs::path temporary = fs::temp_directory_path(error);
    std::string folder = ((error ? fs::path("/tmp") : temporary) / "quillmere-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates a new folder with mode 0700.
    if (!mkdtemp(folder.data())) {
        return 0;
    }
    fs::path script = fs::path(folder) / kRemovalScriptName;
    std::ofstream(script) << kRemovalScript;
    std::string programFolder = WithoutTrailingSeparator(fs::path(programFile).parent_path());
    // The size check confirms the whole script reached the file before /bin/sh runs it.
    bool started = fs::file_size(script, error) == sizeof kRemovalScript - 1 &&
                   qm::StartDetachedProcess({"/bin/sh", script.string(), std::to_string(waitFor),
                                             programFile, programFolder});
    if (!started) {
        // On failure, the private folder is removed with whatever was written into it.
        fs::remove_all(folder, error);
    }
    return started ? 1 : 0;
}
