#pragma once

#include "engine/command_ids.h"
#include "platform/dispatch.h"
#include "platform/dispatch_wait.h"
#include "platform/win_types.h"
#include "platform/window_messages.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <tuple>
#include <utility>
#include <vector>

class CActionHandler;
class CCameraRecords;
class CImageStore;

// What the image worker needs of the camera's image list view that hosts it. The view answers
// UM_GETIMAGELIST (AnswerImageListRequest, engine/image_list.h), UM_IMAGEDONE and UM_IMAGEGONE
// (wParam the record, lParam its index) on the GUI thread, and is the document's list view,
// which gets UM_DISKFULL.
struct CImageWorkerHost {
    // The camera's pictures, its retention settings, and its alarm engine: the upload's state,
    // a picture's remaining actions and the mail thread.
    CImageStore* m_pStore = nullptr;
    const CCameraRecords* m_pRecords = nullptr;
    CActionHandler* m_pHandler = nullptr;
    void BindCamera(CImageStore& store, const CCameraRecords& records, CActionHandler& handler) {
        m_pStore = &store;
        m_pRecords = &records;
        m_pHandler = &handler;
    }
    HWND m_listView = nullptr;
    HWND m_videoPane = nullptr;
    // Manual-reset; set by Stop.
    qm::Event m_stop{true};
    // Ends the worker: it leaves every wait at once.
    void Stop();
    // "LVDebug": the worker shows its progress in the main window's status bar.
    BOOL m_debug = FALSE;
    // An idle worker is woken by what gives it work (engine/image_store.h); it also looks again
    // after this long for what comes with time alone: pictures ageing past the age limit or
    // into a due mail, a retention setting changed.
    std::chrono::milliseconds m_idleWait{std::chrono::seconds(1)};
    // Set when the worker ended on its own after a failed pass; the view starts it again.
    std::atomic<bool> m_ended{false};
    // The image folder as the worker last saw it: its path, and what tells it from one made
    // again in its place (none while it was missing). Kept across the worker's restarts, so a
    // folder that went and came back while the view read it again is still noticed.
    using FolderIdentity = std::optional<std::pair<dev_t, ino_t>>;
    std::optional<std::pair<std::string, FolderIdentity>> m_imageFolderSeen;
    // The program's pictures in the image folder that no record names: relative path, size and
    // time, sorted.
    using UnnamedPictures =
        std::vector<std::tuple<std::string, std::uintmax_t, std::filesystem::file_time_type>>;
    struct ImageFolderLook {
        bool m_taken = false;
        std::chrono::steady_clock::time_point m_when;
        UnnamedPictures m_pictures;
        // What the readings asked for since the folder was made again were to take.
        UnnamedPictures m_read;
    };
    // Set while a folder made again in place of the image folder may hold pictures to read: the
    // last look at it. Kept across the worker's restarts, so pictures put in while the view read
    // it are read too.
    std::optional<ImageFolderLook> m_imageFolderLook;
};

// The thread function: completes the camera's pending pictures, applies the retention limits and
// follows the backlog with its priority until the host's stop event is set.
DWORD ImageWorkerThread(CImageWorkerHost& host);
