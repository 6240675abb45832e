#include "shell/startup_cameras.h"

#include "engine/camera_file_damage.h"
#include "platform/format_string.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

constexpr int kMaxReopened = 99;
constexpr int kMaxStartList = 9;

// What an awaited file looked like at the previous look, and whether its damage was told.
struct FileLook {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool damageTold = false;

    bool SameFile(const FileLook& other) const { return size == other.size && time == other.time; }
};

std::vector<std::string> g_toTryAgain;
std::vector<std::string> g_awaited;
std::map<std::string, FileLook> g_lastLook;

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

// A file that came back is opened only once it reads whole and has stopped changing since the
// previous look: one still being copied or written would open with the defaults for all it
// lacks yet. One that stays damaged is told, with the reasons its opening would give, and
// awaited on.
bool ReadsWhole(const std::string& path) {
    std::error_code error;
    FileLook look{std::filesystem::file_size(path, error),
                  std::filesystem::last_write_time(path, error)};
    if (error) {
        return false;
    }
    const auto last = g_lastLook.find(path);
    if (last == g_lastLook.end() || !last->second.SameFile(look)) {
        g_lastLook[path] = look;
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::string text;
    if (look.size <= kMaxCameraFileSize) {
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    // A file too large or unreadable is told by its opening, which refuses it.
    if (!file.is_open() || file.bad() || look.size > kMaxCameraFileSize) {
        return true;
    }
    const CameraFileDamage damage = CheckCameraFileText(text);
    if (!damage.Any()) {
        return true;
    }
    if (!last->second.damageTold) {
        last->second.damageTold = true;
        qm::ShowNotice("camera file damaged", path,
                       qm::FormatString(IDS_CAMERA_FILE_BACK_CUT, path.c_str(),
                                        DescribeCameraFileDamage(damage).c_str()));
    }
    return false;
}

} // namespace

bool ReopenPreviousCameras(const CStartupCameraActions& actions) {
    CRegistry key = ProgramKey();
    g_toTryAgain.clear();
    g_awaited.clear();
    g_lastLook.clear();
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
            g_lastLook.erase(path);
            continue;
        }
        if (!ReadsWhole(path)) {
            continue;
        }
        // Whole but refusing to open (too large, unreadable) is told by the opening itself; it
        // stays in the reopen list for the next start, not watched any more.
        Forget(g_awaited, path);
        g_lastLook.erase(path);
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
