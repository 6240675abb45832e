#pragma once

#include "platform/win_types.h"

// Every window message of Quillmere in one place, with the windows that receive it. Two
// messages may share a number only when no window receives both: a window's event table routes
// by number alone. Orlendis numbers its messages apart (viewer/).

// A menu, toolbar or accelerator command, also posted between windows: wParam the command id
// (engine/command_ids.h).
constexpr UINT WM_COMMAND = 0x0111;

// To the image list view: wParam the stored-image record, lParam its index.
constexpr UINT UM_IMAGEDONE = WM_USER + 1;
// The update dialog to itself: show its data in the controls.
constexpr UINT UM_REFRESHCONTROLS = WM_USER + 2;
// To the update dialog from its download thread: its check (wParam 0) or setup download
// (wParam 1) is over.
constexpr UINT UM_UPDATESTEPDONE = WM_USER + 3;
// To the window the sound-capture library notifies (a capture window, or the AVI settings page
// while it shows the sound level): wParam the buffer (whole sample frames), lParam its length.
constexpr UINT UM_AUDIODATA = WM_USER + 2;
// To the parent of the layout editor after each step of a move or resize: wParam the
// placeholder id, lParam the rectangle's index.
constexpr UINT UM_LAYOUTMOVED = WM_USER + 2;
constexpr UINT UM_LAYOUTSIZED = WM_USER + 3;
// To the main frame: wParam the camera document whose upload state changed.
constexpr UINT UM_UPLOADSTATUS = WM_USER + 3;
// To a capture window: its current frame holds a new frame (wParam 0, lParam 1).
constexpr UINT UM_NEWFRAME = WM_USER + 4;
// To the registered live settings window after each motion check: wParam the motion level.
constexpr UINT UM_MOTIONVALUES = WM_USER + 4;
// To a capture window: its source's download or captured sample is ready to be handed out on
// the GUI thread through CImageSource::OnFileReady (wParam 1).
constexpr UINT UM_FILEREADY = WM_USER + 5;
// To the main frame: wParam points to the status text, which lives until the send returns.
constexpr UINT UM_SETSTATUSTEXT = WM_USER + 6;
// To the multiview window (wParam the camera, a CCaptureCamera) and the live settings window
// (wParam 0) after each new frame.
constexpr UINT UM_NEWIMAGE = WM_USER + 9;
// To a capture window: add its current frame to the running alarm recording.
constexpr UINT UM_AVIFRAME = WM_USER + 10;
// To the image list view: wParam a CImageListRequest (engine/image_list.h).
constexpr UINT UM_GETIMAGELIST = WM_USER + 11;
// To the image list view: returns the number of records.
constexpr UINT UM_GETIMAGECOUNT = WM_USER + 12;
// Posted by the image worker to the image list view when the image folder's disk is nearly
// full: wParam the free megabytes.
constexpr UINT UM_DISKFULL = WM_USER + 13;
// To a picture control from its video player.
constexpr UINT WM_GRAPHNOTIFY = WM_USER + 13;
// Posted by the image worker to the image list view when a picture could not be written and was
// dropped: wParam the error number (0 when unknown). Sent once until a picture is written again.
constexpr UINT UM_SAVEFAILED = WM_USER + 15;
// Posted by the image worker to the image list view when the image folder is there again after
// it went, or was made again (a mount that went away and came back): its pictures are read again.
constexpr UINT UM_IMAGEFOLDERBACK = WM_USER + 16;
// Sent by the image worker to the image list view when a record's file went with its folder:
// wParam the record, lParam its index. The record leaves the list and no file is deleted: a
// picture copied back under its name since belongs to the folder that is read again.
constexpr UINT UM_IMAGEGONE = WM_USER + 17;
// Posted by the Create AVI worker to its dialog: wParam the picture's index, lParam what
// happened to it (CreateAviStatus, shell/create_avi_job.h).
constexpr UINT UM_CREATEAVISTATUS = WM_USER + 14;
// Posted by an HTML view's fetch worker to its view: the page and its pictures are fetched (or
// the fetch failed or was cancelled).
constexpr UINT UM_PAGEFETCHED = WM_USER + 15;
// The tab strip to itself, to lay out its tabs once it exists.
constexpr UINT UM_TABLAYOUT = WM_USER + 71;
// To the views of a tab strip: wParam 0 to the view being hidden (lParam the one shown), 1 to
// the view being shown (lParam the one hidden).
constexpr UINT UM_TABACTIVATE = WM_USER + 72;
// To its parent from a check-mark combo box after a check mark was toggled.
constexpr UINT UM_CHECKITEMCHANGED = WM_USER + 100;
// The tray icon's callback to the main frame: lParam the mouse message.
constexpr UINT UM_TRAYNOTIFY = WM_USER + 476;
// To the main frame: restore the window (from a second start of the program).
constexpr UINT UM_RESTORE = WM_APP + 1;
// To the login service's own window from a worker that needs a login asked on the GUI thread;
// far above the windows' own numbers.
constexpr UINT UM_ASKLOGIN = WM_USER + 0x7F00;

// To the message box service's own window from a worker whose message box must be shown on the
// GUI thread: wParam the MB_* style, lParam the text; the answer is the button's ID*.
constexpr UINT UM_MESSAGEBOX = WM_USER + 0x7F01;
// Posted to the notice service's own window: show the notices waiting in its queue. Nobody
// waits for the answer.
constexpr UINT UM_SHOWNOTICE = WM_USER + 0x7F02;

// To a download's status box, sent: lParam points to a std::string that the box fills with its
// whole text (WM_GETTEXT) or takes as its new text and redraws at once (WM_SETTEXT). The string
// lives until the send returns.
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;

namespace qm {

// The windows that receive the messages above, as bits.
enum MessageReceiver : unsigned {
    kAnyWindow = 1u << 0,
    kCaptureWindow = 1u << 1,
    kMainFrame = 1u << 2,
    kImageListView = 1u << 3,
    kLiveSettingsWindow = 1u << 4,
    kMultiviewWindow = 1u << 5,
    kAviSettingsPage = 1u << 6,
    kLayoutEditorParent = 1u << 7,
    kPictureControl = 1u << 8,
    kTabStrip = 1u << 9,
    kTabView = 1u << 10,
    kCheckComboParent = 1u << 11,
    kLoginService = 1u << 12,
    kDownloadStatusBox = 1u << 13,
    kCreateAviDialog = 1u << 14,
    kUpdateDialog = 1u << 15,
    kMessageBoxService = 1u << 16,
    kHtmlView = 1u << 17,
    kNoticeService = 1u << 18,
};

struct WindowMessage {
    const char* m_name;
    UINT m_number;
    unsigned m_receivers;
};

#define QM_WINDOW_MESSAGE(name, receivers)                                                         \
    WindowMessage {                                                                                \
#name, name, receivers                                                                     \
    }

inline constexpr WindowMessage kWindowMessages[] = {
    QM_WINDOW_MESSAGE(WM_COMMAND, kAnyWindow),
    QM_WINDOW_MESSAGE(UM_IMAGEDONE, kImageListView),
    QM_WINDOW_MESSAGE(UM_REFRESHCONTROLS, kUpdateDialog),
    QM_WINDOW_MESSAGE(UM_UPDATESTEPDONE, kUpdateDialog),
    QM_WINDOW_MESSAGE(UM_AUDIODATA, kCaptureWindow | kAviSettingsPage),
    QM_WINDOW_MESSAGE(UM_LAYOUTMOVED, kLayoutEditorParent),
    QM_WINDOW_MESSAGE(UM_LAYOUTSIZED, kLayoutEditorParent),
    QM_WINDOW_MESSAGE(UM_UPLOADSTATUS, kMainFrame),
    QM_WINDOW_MESSAGE(UM_NEWFRAME, kCaptureWindow),
    QM_WINDOW_MESSAGE(UM_MOTIONVALUES, kLiveSettingsWindow),
    QM_WINDOW_MESSAGE(UM_FILEREADY, kCaptureWindow),
    QM_WINDOW_MESSAGE(UM_SETSTATUSTEXT, kMainFrame),
    QM_WINDOW_MESSAGE(UM_NEWIMAGE, kMultiviewWindow | kLiveSettingsWindow),
    QM_WINDOW_MESSAGE(UM_AVIFRAME, kCaptureWindow),
    QM_WINDOW_MESSAGE(UM_GETIMAGELIST, kImageListView),
    QM_WINDOW_MESSAGE(UM_GETIMAGECOUNT, kImageListView),
    QM_WINDOW_MESSAGE(UM_DISKFULL, kImageListView),
    QM_WINDOW_MESSAGE(WM_GRAPHNOTIFY, kPictureControl),
    QM_WINDOW_MESSAGE(UM_SAVEFAILED, kImageListView),
    QM_WINDOW_MESSAGE(UM_IMAGEFOLDERBACK, kImageListView),
    QM_WINDOW_MESSAGE(UM_IMAGEGONE, kImageListView),
    QM_WINDOW_MESSAGE(UM_CREATEAVISTATUS, kCreateAviDialog),
    QM_WINDOW_MESSAGE(UM_PAGEFETCHED, kHtmlView),
    QM_WINDOW_MESSAGE(UM_TABLAYOUT, kTabStrip),
    QM_WINDOW_MESSAGE(UM_TABACTIVATE, kTabView),
    QM_WINDOW_MESSAGE(UM_CHECKITEMCHANGED, kCheckComboParent),
    QM_WINDOW_MESSAGE(UM_TRAYNOTIFY, kMainFrame),
    QM_WINDOW_MESSAGE(UM_RESTORE, kMainFrame),
    QM_WINDOW_MESSAGE(UM_ASKLOGIN, kLoginService),
    QM_WINDOW_MESSAGE(UM_MESSAGEBOX, kMessageBoxService),
    QM_WINDOW_MESSAGE(UM_SHOWNOTICE, kNoticeService),
    QM_WINDOW_MESSAGE(WM_SETTEXT, kDownloadStatusBox),
    QM_WINDOW_MESSAGE(WM_GETTEXT, kDownloadStatusBox),
};

#undef QM_WINDOW_MESSAGE

} // namespace qm
