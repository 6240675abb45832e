#include "shell/startup_cameras.h"

#include "platform/format_string.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <filesystem>
#include <vector>

namespace {

constexpr int kMaxReopened = 99;
constexpr int kMaxStartList = 9;

std::vector<std::string> g_toTryAgain;

CRegistry ProgramKey() {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    return key;
}

std::string OpenValue(int n) {
    return qm::FormatString("Open%d", n);
}

std::string PosValue(int n) {
    return qm::FormatString("Pos%d", n);
}

} // namespace

bool ReopenPreviousCameras(const CStartupCameraActions& actions) {
    CRegistry key = ProgramKey();
    g_toTryAgain.clear();
    bool opened = false;
    for (int n = 1; n <= kMaxReopened; ++n) {
        const std::string path = key.ReadString(OpenValue(n));
        if (path.empty()) {
            break;
        }
        std::error_code error;
        if (actions.openCamera(path)) {
            key.DeleteValue(PosValue(n));
            opened = true;
        } else if (std::filesystem::exists(path, error)) {
            g_toTryAgain.push_back(path);
        } else {
            key.DeleteValue(OpenValue(n));
        }
    }
    return opened;
}

const std::vector<std::string>& CamerasToTryAgain() {
    return g_toTryAgain;
}

bool OpenStartListCameras(const CStartupCameraActions& actions) {
    CRegistry key = ProgramKey();
    std::vector<std::string> startList;
    for (int n = 1; n <= kMaxStartList; ++n) {
        const std::string name = qm::FormatString("AutoStart%d", n);
        const std::string path = key.ReadString(name);
        if (path.empty()) {
            break;
        }
        startList.push_back(path);
        key.DeleteValue(name);
    }

    std::vector<std::string> opened;
    for (const std::string& path : startList) {
        if (!actions.openCamera(path)) {
            continue;
        }
        opened.push_back(path);
        for (int n = 1; n <= kMaxStartList; ++n) {
            const std::string reopen = key.ReadString(OpenValue(n));
            if (reopen.empty()) {
                break;
            }
            if (reopen == path) {
                key.WriteString(OpenValue(n), "x");
            }
        }
    }
    for (size_t i = 0; i < opened.size(); ++i) {
        key.WriteString(qm::FormatString("AutoStart%d", static_cast<int>(i + 1)), opened[i]);
    }
    for (int n = 1; n <= kMaxStartList; ++n) {
        if (key.ReadString(OpenValue(n)).empty()) {
            break;
        }
        key.DeleteValue(OpenValue(n));
    }
    return true;
}

bool OpenMostRecentCamera(const CStartupCameraActions& actions) {
    const std::string recent = qm::GetProfileString("Recent File List", "File1");
    return !recent.empty() && actions.openCamera(recent);
}

bool OpenStartupCameras(const CCommandLine& commandLine, const CStartupCameraActions& actions) {
    bool nothingToDo = false;
    if (commandLine.ReopensPreviousRun() && ReopenPreviousCameras(actions)) {
        nothingToDo = true;
    }
    if (commandLine.autoStart && OpenStartListCameras(actions)) {
        nothingToDo = true;
    }
    const bool newCameraCommand = commandLine.fileName.empty() && !nothingToDo;
    if (newCameraCommand && commandLine.ReopensPreviousRun() && OpenMostRecentCamera(actions)) {
        nothingToDo = true;
    }
    if (nothingToDo) {
        return true;
    }
    if (!commandLine.fileName.empty()) {
        return actions.openCamera(commandLine.fileName);
    }
    return actions.newCamera();
}
