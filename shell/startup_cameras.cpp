#include "shell/startup_cameras.h"

#include "platform/format_string.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

constexpr int kMaxReopened = 99;
constexpr int kMaxStartList = 9;

std::vector<std::string> g_toTryAgain;
std::vector<std::string> g_awaited;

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

bool IsMissing(const std::string& path) {
    std::error_code error;
    return !std::filesystem::exists(path, error);
}

// A camera file on a disk not mounted yet, or moved away for a while, is told once and watched:
// it opens by itself as soon as it is back.
void AwaitCamera(const std::string& path) {
    qm::ShowNotice(qm::FormatString(IDS_CAMERA_FILE_MISSING, path.c_str()));
    g_toTryAgain.push_back(path);
    g_awaited.push_back(path);
}

void Forget(std::vector<std::string>& list, const std::string& path) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

} // namespace

bool ReopenPreviousCameras(const CStartupCameraActions& actions) {
    CRegistry key = ProgramKey();
    g_toTryAgain.clear();
    g_awaited.clear();
    bool opened = false;
    for (int n = 1; n <= kMaxReopened; ++n) {
        const std::string path = key.ReadString(OpenValue(n));
        if (path.empty()) {
            break;
        }
        if (actions.openCamera(path)) {
            key.DeleteValue(PosValue(n));
            opened = true;
        } else if (IsMissing(path)) {
            AwaitCamera(path);
            opened = true;
        } else {
            g_toTryAgain.push_back(path);
        }
    }
    return opened;
}

const std::vector<std::string>& CamerasToTryAgain() {
    return g_toTryAgain;
}

const std::vector<std::string>& CamerasAwaited() {
    return g_awaited;
}

void OpenCamerasThatAreBack(const std::function<bool(const std::string& path)>& openCamera) {
    const std::vector<std::string> awaited = g_awaited;
    for (const std::string& path : awaited) {
        if (IsMissing(path)) {
            continue;
        }
        // Back but refusing to open (damaged, half copied) is told by the opening itself; it
        // stays in the reopen list for the next start, not watched any more.
        Forget(g_awaited, path);
        if (openCamera(path)) {
            Forget(g_toTryAgain, path);
        }
    }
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
        if (actions.openCamera(commandLine.fileName)) {
            return true;
        }
        if (!IsMissing(commandLine.fileName)) {
            return false;
        }
        AwaitCamera(commandLine.fileName);
        return true;
    }
    return actions.newCamera();
}
