#pragma once

#include "engine/command_ids.h"
#include "platform/dispatch.h"
#include "platform/dispatch_wait.h"
#include "platform/win_types.h"
#include "platform/window_messages.h"

#include <atomic>

class CQuillmereDoc;

// What the image worker needs of the camera's image list view that hosts it. The view answers
// UM_GETIMAGELIST (AnswerImageListRequest, engine/image_list.h) and UM_IMAGEDONE (wParam the
// record, lParam its index) on the GUI thread, and is the document's list view, which gets
// UM_DISKFULL.
struct CImageWorkerHost {
    CQuillmereDoc* m_pDoc = nullptr;
    HWND m_listView = nullptr;
    HWND m_videoPane = nullptr;
    // Manual-reset; set to end the worker, which then leaves every wait at once.
    qm::Event m_stop{true};
    // "LVDebug": the worker shows its progress in the main window's status bar.
    BOOL m_debug = FALSE;
    // Set when the worker ended on its own after a failed pass; the view starts it again.
    std::atomic<bool> m_ended{false};
};

// The thread function: completes the camera's pending pictures, applies the retention limits and
// follows the backlog with its priority until the host's stop event is set.
DWORD ImageWorkerThread(CImageWorkerHost& host);
